// The entries of drawing through OpenGL ES: the choice of the drawing backend, the loss of
// the host's GL context, and the costs of the last GL frame.
#include <string>

#include "capi/internal/EntryState.h"
#include "engine/Director.h"
#include "engine/GlesRenderer.h"

using namespace playdock::capi;

extern "C" {

playdock_status playdock_set_drawing_backend(int backend) {
    const ThreadClaim claim("playdock_set_drawing_backend");
    if (!claim) {
        return claim.refusal();
    }
    if (backend != PLAYDOCK_DRAWING_SOFTWARE && backend != PLAYDOCK_DRAWING_GLES) {
        return fail(PLAYDOCK_INVALID_ARGUMENT,
                    "unknown drawing backend " + std::to_string(backend));
    }
    return runEntry([backend] {
        engine::Director::getInstance()->setDrawingBackend(backend == PLAYDOCK_DRAWING_GLES
                                                               ? engine::DrawingBackend::OpenGLES
                                                               : engine::DrawingBackend::Software);
    });
}

playdock_status playdock_gl_context_lost(void) {
    const ThreadClaim claim("playdock_gl_context_lost");
    if (!claim) {
        return claim.refusal();
    }
    return runEntry([] { engine::GlesRenderer::getInstance().contextLost(); });
}

playdock_status playdock_gl_frame_stats(playdock_gl_stats* stats) {
    const ThreadClaim claim("playdock_gl_frame_stats");
    if (!claim) {
        return claim.refusal();
    }
    if (stats == nullptr) {
        return fail(PLAYDOCK_INVALID_ARGUMENT, "playdock_gl_frame_stats needs a place to write");
    }
    *stats = playdock_gl_stats{};
    return runEntry([stats] {
        const engine::GlesRenderer& renderer = engine::GlesRenderer::getInstance();
        stats->draw_calls = renderer.getLastFrameStats().drawCalls;
        stats->texture_uploads = renderer.getLastFrameStats().textureUploads;
        stats->textures = renderer.getTextureCount();
    });
}

}  // extern "C"
