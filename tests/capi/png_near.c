/* Compares two PNG pictures of the same size as the GL ES frames are compared with the
 * software ones: at least 99.5 % of the pixels within 2 per channel, and no more than one
 * pixel in 100 000 off by more than 16 (GPU subpixel snapping at edges). Prints the
 * figures. Usage: png_near <a.png> <b.png>; exit status 0 when they are near, 1 if not,
 * 2 when a file cannot be read. */
#include <png.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Reads a PNG file as RGBA rows; NULL, with a message, when it cannot. */
static unsigned char* readPicture(const char* path, png_image* image) {
    memset(image, 0, sizeof *image);
    image->version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(image, path)) {
        fprintf(stderr, "png_near: cannot read %s: %s\n", path, image->message);
        return NULL;
    }
    image->format = PNG_FORMAT_RGBA;
    unsigned char* pixels = malloc(PNG_IMAGE_SIZE(*image));
    if (pixels == NULL || !png_image_finish_read(image, NULL, pixels, 0, NULL)) {
        fprintf(stderr, "png_near: cannot decode %s\n", path);
        free(pixels);
        return NULL;
    }
    return pixels;
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: png_near <a.png> <b.png>\n");
        return 2;
    }
    png_image first;
    png_image second;
    unsigned char* a = readPicture(argv[1], &first);
    unsigned char* b = readPicture(argv[2], &second);
    if (a == NULL || b == NULL) {
        return 2;
    }
    if (first.width != second.width || first.height != second.height) {
        printf("png_near: %ux%u against %ux%u\n", first.width, first.height, second.width,
               second.height);
        return 1;
    }
    const size_t pixels = (size_t)first.width * first.height;
    size_t close = 0;
    size_t far = 0;
    for (size_t i = 0; i < pixels; ++i) {
        int worst = 0;
        for (int channel = 0; channel < 4; ++channel) {
            const int difference = abs((int)a[i * 4 + channel] - (int)b[i * 4 + channel]);
            worst = difference > worst ? difference : worst;
        }
        close += worst <= 2;
        far += worst > 16;
    }
    printf("png_near: %zu of %zu pixels within 2, %zu off by more than 16\n", close, pixels, far);
    free(a);
    free(b);
    return close * 1000 >= pixels * 995 && far * 100000 <= pixels ? 0 : 1;
}
