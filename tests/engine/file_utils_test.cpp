// File utilities: search path list, resolution and its cache, reads, writes, the writable
// folder, and names no file can have; writes that run out of room leave the earlier file.
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "TempDir.h"
#include "engine/FileUtils.h"
#include "engine/Image.h"

namespace {

using ::testing::ElementsAre;
using testsupport::TempDir;

// Runs the shared FileUtils instance against real temporary folders. Tests point its search list
// at one or both folders, create files there, and compare the resolved path or the bytes read
// back. The instance keeps the search list, the cached resolutions and the writable folder between
// calls, so it is destroyed after each test and the next one starts with defaults. Running out of
// room is tested in a forked child, because the mount or size limit it needs would otherwise
// affect the tests that follow.
class FileUtilsTest : public ::testing::Test {
protected:
    // Runs before the fixture's members are destroyed, so the instance goes first; the reference
    // `files` must not be used after this.
    void TearDown() override { engine::FileUtils::destroyInstance(); }

    // GoogleTest builds a new fixture for every test, so this binds to the instance created after
    // the previous test's destroyInstance().
    engine::FileUtils& files = *engine::FileUtils::getInstance();
    TempDir first;
    TempDir second;
};

// Sets an environment variable for one scope and restores it afterwards.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            // Copied into a string, because the pointer from getenv may become invalid once setenv
            // or unsetenv runs.
            previous_ = old;
        }
        // A null value unsets the variable for the scope, which differs from setting it to an
        // empty string.
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnvironment() {
        // An empty optional means the variable did not exist before, so it is removed again and
        // not left behind as an empty one.
        if (previous_) {
            setenv(name_, previous_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

private:
    // Not copied: the name has to outlive the scope, as the string literals used here do.
    const char* name_;
    std::optional<std::string> previous_;
};

TEST_F(FileUtilsTest, SearchPathsEndWithSlashAndKeepTheEmptyEntry) {
    // "a" gains its slash and becomes "a/", so the last entry repeats it and is dropped; the empty
    // entry stays empty instead of turning into "/".
    files.setSearchPaths({"a", "b/", "", "a/"});
    EXPECT_THAT(files.getSearchPaths(), ElementsAre("a/", "b/", ""));

    files.addSearchPathAtFront("c");
    // After "c" the list is c/, a/, b/ and the empty entry. Adding "b" again moves the existing b/
    // to the front and makes no second copy.
    files.addSearchPathAtFront("b");
    EXPECT_THAT(files.getSearchPaths(), ElementsAre("b/", "c/", "a/", ""));
}

TEST_F(FileUtilsTest, ResolvesThroughTheListInOrder) {
    first.write("shared.txt", "first");
    second.write("shared.txt", "second");
    second.write("dir/only-second.txt", "x");
    files.setSearchPaths({first.folder(), second.folder()});

    // Both folders hold this name, so the earlier entry wins.
    EXPECT_EQ(files.fullPathForFilename("shared.txt"), first.folder() + "shared.txt");
    EXPECT_EQ(files.fullPathForFilename("dir/only-second.txt"),
              second.folder() + "dir/only-second.txt");
    EXPECT_EQ(files.fullPathForFilename("missing.txt"), "");
    EXPECT_EQ(files.fullPathForFilename("dir"), "") << "directories are not files";
}

TEST_F(FileUtilsTest, AbsolutePathsBypassTheList) {
    const std::string path = first.write("abs.txt", "x");
    files.setSearchPaths({second.folder()});
    // The file's folder is not in the list, so only the absolute path itself can lead to it.
    EXPECT_EQ(files.fullPathForFilename(path), path);
    EXPECT_EQ(files.fullPathForFilename(first.folder() + "nothing.txt"), "");
}

TEST_F(FileUtilsTest, EmptyEntryResolvesFromTheCurrentDirectory) {
    first.write("here.txt", "x");
    // The current directory belongs to the whole process. The checks below are EXPECTs, which
    // carry on after a failure, so the last line still restores it.
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(first.path());
    files.setSearchPaths({""});
    // The empty entry adds no prefix, so the result stays relative and is valid only while this
    // directory is current.
    EXPECT_EQ(files.fullPathForFilename("here.txt"), "here.txt");
    EXPECT_EQ(files.getStringFromFile("here.txt"), "x");
    std::filesystem::current_path(previous);
}

TEST_F(FileUtilsTest, CachedResolutionHoldsUntilPurged) {
    second.write("a.png", "second");
    files.setSearchPaths({first.folder(), second.folder()});
    ASSERT_EQ(files.fullPathForFilename("a.png"), second.folder() + "a.png");

    // A better match now exists in the earlier folder, but the cached answer still names a real
    // file and is kept until the purge.
    first.write("a.png", "first");
    EXPECT_EQ(files.fullPathForFilename("a.png"), second.folder() + "a.png");
    files.purgeCachedEntries();
    EXPECT_EQ(files.fullPathForFilename("a.png"), first.folder() + "a.png");
}

TEST_F(FileUtilsTest, CacheNeverReportsAVanishedFile) {
    first.write("a.png", "first");
    second.write("a.png", "second");
    files.setSearchPaths({first.folder(), second.folder()});
    ASSERT_EQ(files.fullPathForFilename("a.png"), first.folder() + "a.png");

    // A cached path is of use only while its file exists; once it is gone, the lookup has to walk
    // the list again and reach the second folder.
    std::filesystem::remove(first.path() / "a.png");
    EXPECT_EQ(files.fullPathForFilename("a.png"), second.folder() + "a.png");
    std::filesystem::remove(second.path() / "a.png");
    EXPECT_FALSE(files.isFileExist("a.png"));
}

TEST_F(FileUtilsTest, ChangingTheListForgetsTheCache) {
    first.write("a.png", "first");
    second.write("a.png", "second");
    files.setSearchPaths({second.folder()});
    ASSERT_EQ(files.fullPathForFilename("a.png"), second.folder() + "a.png");

    // The file cached from the second folder still exists, so an existence check alone would keep
    // the old answer; changing the list has to drop it.
    files.addSearchPathAtFront(first.folder());
    EXPECT_EQ(files.fullPathForFilename("a.png"), first.folder() + "a.png");
    files.setSearchPaths({second.folder()});
    EXPECT_EQ(files.fullPathForFilename("a.png"), second.folder() + "a.png");
}

TEST_F(FileUtilsTest, ReadsTextAndBytes) {
    // The explicit length is needed because the first byte is NUL: built from the bare literal,
    // the string would be empty.
    const std::string bytes("\x00\xff\x10 text\n", 8);
    first.write("data.bin", bytes);
    first.write("empty.txt", "");
    first.makeDirectory("folder");
    files.setSearchPaths({first.folder()});

    EXPECT_EQ(files.getStringFromFile("data.bin"), bytes);
    EXPECT_EQ(files.getDataFromFile("data.bin"),
              std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    // An empty file gives an empty string, while a missing file or a folder gives nullopt, so
    // callers can tell them apart.
    EXPECT_EQ(files.getStringFromFile("empty.txt"), "");
    EXPECT_EQ(files.getStringFromFile("missing.txt"), std::nullopt);
    EXPECT_EQ(files.getDataFromFile("folder"), std::nullopt);
    EXPECT_TRUE(files.isDirectoryExist(first.folder() + "folder"));
    EXPECT_FALSE(files.isDirectoryExist(first.folder() + "data.bin"));
}

TEST_F(FileUtilsTest, LimitedReadsRefuseLongerFiles) {
    const std::string text(200000, 'x');
    first.write("text.txt", text);
    files.setSearchPaths({first.folder()});
    EXPECT_EQ(files.getFileSize("text.txt"), 200000u);
    EXPECT_EQ(files.getFileSize("missing.txt"), std::nullopt);
    // The limit is inclusive, so exactly 200000 passes. The huge limits show that it is neither
    // allocated up front nor increased by one, which would wrap SIZE_MAX to 0.
    for (const std::size_t limit : {std::size_t{200000}, std::size_t{1} << 30, SIZE_MAX}) {
        EXPECT_EQ(files.getStringFromFile("text.txt", limit), text) << limit;
    }
    // A file over the limit is refused as a whole, never cut: even 199999, one byte short, gives
    // nullopt.
    for (const std::size_t limit : {std::size_t{0}, std::size_t{65536}, std::size_t{199999}}) {
        EXPECT_EQ(files.getStringFromFile("text.txt", limit), std::nullopt) << limit;
    }
    // Files in /proc report a size of 0, so a reader that trusted the size would return nothing.
    // value_or keeps a failed read from throwing here.
    EXPECT_EQ(files.getStringFromFile("/proc/self/status", 1 << 20).value_or("").substr(0, 5),
              "Name:")
        << "files that state no size are read to their end";
}

// The whole file as text, or "(none)" when there is none.
std::string contentOf(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return "(none)";
    }
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Makes writes into the folder run out of room, for the rest of this (child) process: a
// 64 KiB tmpfs mounted over it in a private mount namespace when the process may do that
// (root), else a file size limit of 16 KiB. Returns the way it took.
const char* runOutOfRoom(const std::string& folder) {
    // The order matters: the private namespace comes first, then propagation is turned off, so
    // that the tmpfs mount never shows up in the parent process. If any step fails, the size limit
    // below is used.
    if (::unshare(CLONE_NEWNS) == 0 &&
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
        ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") == 0) {
        return "a full tmpfs";
    }
    // Writing past the limit raises SIGXFSZ, which kills the process by default; once it is
    // ignored, the write fails with an error the code can handle.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{16384, 16384};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    return "a file size limit";
}

// Checks, in the child, that writes too large for the room left fail and leave the earlier
// files and no partial file; the exit status counts the checks that failed.
int checkWritesOutOfRoom(const std::string& folder) {
    const char* way = runOutOfRoom(folder);
    engine::FileUtils* files = engine::FileUtils::getInstance();
    const std::string text = folder + "text.txt";
    const std::string picture = folder + "screenshot.png";
    int failures = 0;
    // GoogleTest failures recorded in the child would never reach the parent, so they are printed
    // and counted for the exit status.
    const auto expect = [&failures, way](bool holds, const char* what) {
        if (!holds) {
            std::fprintf(stderr, "with %s: %s\n", way, what);
            ++failures;
        }
    };
    expect(files->writeStringToFile("old text", text), "a small text is written");
    engine::Image small;
    expect(small.initWithSize(2, 2, engine::Color4B::WHITE) && small.saveToPNG(picture),
           "a small picture is written");
    const std::string oldPicture = contentOf(picture);

    // 256 KiB exceeds both the 64 KiB tmpfs and the 16 KiB limit.
    expect(!files->writeStringToFile(std::string(256 * 1024, 'x'), text), "a big text fails");
    expect(contentOf(text) == "old text", "the old text stays");
    engine::Image noise;
    noise.initWithSize(256, 256);
    std::uint32_t seed = 1;
    for (std::uint8_t& byte : noise.getData()) {
        // Noise hardly compresses, so the PNG stays near 256 * 256 * 4 = 262144 bytes and cannot
        // fit; a plain picture would shrink enough to succeed. The unsigned arithmetic wraps by
        // design, and the top byte is used because the low bits of such a generator repeat
        // quickly.
        seed = seed * 1664525u + 1013904223u;
        byte = static_cast<std::uint8_t>(seed >> 24);
    }
    expect(!noise.saveToPNG(picture), "a big picture fails");
    expect(contentOf(picture) == oldPicture, "the old picture stays");
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        expect(entry.path().extension() != ".partial", "no partial file is left");
    }
    return failures;
}

TEST_F(FileUtilsTest, WritesThatRunOutOfRoomLeaveTheEarlierFile) {
    const std::string folder = first.makeDirectory("room") + "/";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // _Exit leaves without returning into the test runner and without flushing output buffers
        // copied from the parent.
        std::_Exit(checkWritesOutOfRoom(folder));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit status, so this is checked before reading it.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "failed checks (their lines are on stderr)";
}

TEST_F(FileUtilsTest, WritesLeaveWhatIsNoRegularFileAlone) {
    const std::string pipe = first.folder() + "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string folder = first.makeDirectory("folder");
    // Opening a pipe without a reader could block, and renaming a finished file over /dev/null
    // would replace the device, so the type is compared before and after.
    for (const std::string& path : {pipe, folder, std::string("/dev/null")}) {
        const auto before = std::filesystem::status(path).type();
        EXPECT_FALSE(files.writeStringToFile("text", path)) << path;
        EXPECT_EQ(std::filesystem::status(path).type(), before) << path;
        EXPECT_FALSE(std::filesystem::exists(path + ".partial")) << path;
    }
}

TEST_F(FileUtilsTest, NamesNoFileCanHaveAreNotFound) {
    first.write("x", "secret");
    files.setSearchPaths({first.folder()});
    // A call that stops at the NUL would see "x", which exists. The long names exceed the usual
    // limits for a path and for a single component, and the last is not valid UTF-8.
    const std::string cases[] = {
        "",
        std::string("x\0.png", 6),
        std::string(5000, 'a'),
        std::string(300, 'b') + "/" + std::string(300, 'c'),
        "\xff\xfe\xc3(",
    };
    for (const auto& name : cases) {
        SCOPED_TRACE(testing::PrintToString(name.substr(0, 20)));
        EXPECT_EQ(files.fullPathForFilename(name), "");
        EXPECT_FALSE(files.isFileExist(name));
        EXPECT_EQ(files.getStringFromFile(name), std::nullopt);
        EXPECT_FALSE(files.isDirectoryExist(name));
        EXPECT_FALSE(
            files.writeStringToFile("y", first.folder() + name + (name.empty() ? "" : "/z")));
    }
    // Shows that no write above was cut at the NUL and landed on this file.
    EXPECT_EQ(files.getStringFromFile("x"), "secret");
}

TEST_F(FileUtilsTest, SearchPathWithNulByteFindsNothing) {
    const std::string file = first.write("x", "secret");
    // Cut at the NUL, every lookup would name the existing file x and seem to succeed.
    files.setSearchPaths({file + std::string("\0", 1)});
    EXPECT_EQ(files.fullPathForFilename("anything"), "");
    EXPECT_FALSE(files.createDirectory(first.folder() + std::string("d\0e", 3)));
}

TEST_F(FileUtilsTest, WritableFolderFollowsTheUserDataDirectory) {
    {
        ScopedEnvironment dataHome("XDG_DATA_HOME", "/data/home");
        EXPECT_EQ(files.getWritablePath(), "/data/home/playdock/");
    }
    {
        // A relative XDG_DATA_HOME is ignored, so the folder falls back to .local/share under
        // HOME.
        ScopedEnvironment dataHome("XDG_DATA_HOME", "relative/ignored");
        ScopedEnvironment home("HOME", "/home/kid");
        EXPECT_EQ(files.getWritablePath(), "/home/kid/.local/share/playdock/");
    }
    files.setWritablePath(first.path().string());
    EXPECT_EQ(files.getWritablePath(), first.folder());
    // An empty path drops the override and returns to the environment; the trailing slash in the
    // next line must not be doubled.
    files.setWritablePath("");
    ScopedEnvironment dataHome("XDG_DATA_HOME", "/data/home/");
    EXPECT_EQ(files.getWritablePath(), "/data/home/playdock/");
}

TEST_F(FileUtilsTest, CreatesFoldersAndWritesFiles) {
    const std::string folder = first.folder() + "CocosSnapshot/deep/er";
    EXPECT_TRUE(files.createDirectory(folder));
    EXPECT_TRUE(files.createDirectory(folder)) << "an existing folder is fine";
    EXPECT_FALSE(files.createDirectory(first.write("plain", "x") + "/sub"));

    const std::string path = folder + "/out.txt";
    EXPECT_TRUE(files.writeStringToFile("old text", path));
    // The shorter text must replace the file: written over the old bytes, "new" would leave "
    // text" behind it.
    EXPECT_TRUE(files.writeStringToFile("new", path));
    EXPECT_EQ(files.getStringFromFile(path), "new");

    const std::vector<std::uint8_t> bytes{0, 1, 255, 0};
    EXPECT_TRUE(files.writeDataToFile(bytes, folder + "/out.bin"));
    EXPECT_EQ(files.getDataFromFile(folder + "/out.bin"), bytes);
}

TEST_F(FileUtilsTest, FailedWriteLeavesNothingBehind) {
    const std::string missingFolder = first.folder() + "missing/out.txt";
    // Writing does not create missing parent folders, unlike createDirectory.
    EXPECT_FALSE(files.writeStringToFile("x", missingFolder));
    EXPECT_FALSE(std::filesystem::exists(first.path() / "missing"));

    first.makeDirectory("taken");
    EXPECT_FALSE(files.writeStringToFile("x", first.folder() + "taken"));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(first.path())) {
        names.push_back(entry.path().filename().string());
    }
    // Only the folder made above remains, so the failed writes left no temporary file. With one
    // entry, the unspecified listing order does not matter.
    EXPECT_THAT(names, ElementsAre("taken"));
}

}  // namespace
