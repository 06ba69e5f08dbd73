// Output files through temporaries: what a run puts in place at its end, what
// a failed or interrupted run leaves, and the targets that are no plain files.
#include "util/GeOutputFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Gives each test an empty folder. The output list behind GeOutputFiles is reached through static
// calls and so outlives a single test.
class GeOutputFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep test processes running side by side out of each
        // other's folders.
        dir = fs::path(::testing::TempDir()) /
              ("geout" + std::to_string(::getpid()) +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Names() compares the whole folder, so remains of an earlier process with the same id
        // would break the checks.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        // A failed check must not leave a run open for the next test.
        GeOutputFiles::Discard();
        fs::remove_all(dir);
    }
    std::string Path(const std::string& name) const { return (dir / name).string(); }
    static void Put(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string Text(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Opens an output for name and writes text to it; its slot.
    int Write(const std::string& name, const std::string& text) {
        int slot = -1;
        int fd = GeOutputFiles::Open(Path(name), &slot);
        // A fatal ASSERT_ needs a function returning void, so this check goes on after a failure
        // and the test of fd below guards the write.
        EXPECT_GE(fd, 0) << name << ": " << std::strerror(errno);
        if (fd >= 0) {
            EXPECT_EQ(::write(fd, text.data(), text.size()), ssize_t(text.size()));
            ::close(fd);
        }
        return slot;
    }
    // The names in the folder, hidden ones too, sorted.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir))
            names.push_back(entry.path().filename().string());
        // The directory iterator gives no fixed order. Sorting also puts the temporaries first, as
        // '.' comes before letters.
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir;
};

using NameList = std::vector<std::string>;

TEST_F(GeOutputFilesTest, RunPutsKeptOutputsInPlaceAtItsEnd) {
    Put(Path("a.r66"), "old a");
    Put(Path("b.lst"), "old b");
    GeOutputFiles::StartRun();
    int a = Write("a.r66", "new a");
    int b = Write("b.lst", "new b");
    // This output is neither complete nor kept; it stands for one abandoned halfway.
    int c = Write("c.s66", "half");
    // The temporaries sit hidden beside their targets, which are untouched.
    EXPECT_EQ(Names().size(), 5u);
    // Five names are the two old targets and three temporaries. A temporary's name is a dot, the
    // target's name, another dot and a further part.
    EXPECT_EQ(Names()[0].rfind(".a.r66.", 0), 0u) << Names()[0];
    // Within a run Keep() only marks the output for Publish(), so the target still holds its old
    // text two lines below.
    EXPECT_TRUE(GeOutputFiles::Keep(a));
    EXPECT_TRUE(GeOutputFiles::Keep(b));
    EXPECT_EQ(Text(Path("a.r66")), "old a");
    GeOutputFiles::Drop(c);
    // Drop() removes its temporary at once, without waiting for the end of the run.
    EXPECT_EQ(Names().size(), 4u);

    // Both out values start with something recognisable, to show that a successful Publish()
    // leaves the name alone.
    std::string failed = "none";
    int error = 0;
    EXPECT_TRUE(GeOutputFiles::Publish(&failed, &error));
    EXPECT_EQ(failed, "none");
    EXPECT_EQ(Names(), (NameList{"a.r66", "b.lst"}));
    EXPECT_EQ(Text(Path("a.r66")), "new a");
    EXPECT_EQ(Text(Path("b.lst")), "new b");
    EXPECT_FALSE(GeOutputFiles::InRun());
}

TEST_F(GeOutputFilesTest, FailedOrInterruptedRunLeavesTargetsAsTheyWere) {
    Put(Path("a.r66"), "old a");
    GeOutputFiles::StartRun();
    GeOutputFiles::Keep(Write("a.r66", "new a"));
    Write("new.lst", "half");
    // What a signal handler does: the temporaries go, the list stays.
    GeOutputFiles::RemoveTemporaries();
    // Both temporaries are gone, the kept one of a.r66 as well as the unfinished one of new.lst.
    EXPECT_EQ(Names(), NameList{"a.r66"});
    // The run is still open after the removal, so this Keep() only marks the file, and Discard()
    // can take it away before b.lst ever appears.
    GeOutputFiles::Keep(Write("b.lst", "new b"));
    GeOutputFiles::Discard();
    EXPECT_EQ(Names(), NameList{"a.r66"});
    EXPECT_EQ(Text(Path("a.r66")), "old a");
}

TEST_F(GeOutputFilesTest, PublishStopsAtTheFirstRenameThatFails) {
    GeOutputFiles::StartRun();
    // Outputs are published in the order shown here: the first succeeds, the second fails and the
    // third is not tried.
    GeOutputFiles::Keep(Write("first", "1"));
    GeOutputFiles::Keep(Write("blocked", "2"));
    GeOutputFiles::Keep(Write("last", "3"));
    // The target became a directory while the run wrote.
    fs::create_directory(Path("blocked"));
    std::string failed;
    int error = 0;
    EXPECT_FALSE(GeOutputFiles::Publish(&failed, &error));
    EXPECT_EQ(failed, Path("blocked"));
    // Renaming a plain file over a directory fails with EISDIR, and Publish() hands that error on.
    EXPECT_EQ(error, EISDIR);
    // There is no rollback: "first" stays in place. The temporaries of "blocked" and "last" are
    // removed, so neither lingers in the folder.
    EXPECT_EQ(Names(), (NameList{"blocked", "first"}));
    EXPECT_TRUE(fs::is_directory(Path("blocked")));
}

TEST_F(GeOutputFilesTest, OutsideARunKeepPutsTheFileInPlaceAtOnce) {
    Put(Path("x.txt"), "old");
    int slot = Write("x.txt", "new");
    // Without StartRun() there is no later Publish() to wait for, so the rename happens here.
    EXPECT_TRUE(GeOutputFiles::Keep(slot));
    EXPECT_EQ(Names(), NameList{"x.txt"});
    EXPECT_EQ(Text(Path("x.txt")), "new");
    // KeepTarget() names the output by its path instead of its slot; it returns false because
    // nothing is pending for that path any more.
    EXPECT_FALSE(GeOutputFiles::KeepTarget(Path("x.txt"))) << "kept already";
}

TEST_F(GeOutputFilesTest, ReplacedFileKeepsItsPermissionsAndLinksAreFollowed) {
    Put(Path("mode.r66"), "old");
    ::chmod(Path("mode.r66").c_str(), 0640);
    Put(Path("real.r66"), "old");
    // The link text is relative, so it has to be resolved from the folder of the link and not from
    // the working directory.
    fs::create_symlink("real.r66", Path("link.r66"));
    GeOutputFiles::StartRun();
    GeOutputFiles::Keep(Write("mode.r66", "new"));
    GeOutputFiles::Keep(Write("link.r66", "new"));
    GeOutputFiles::Keep(Write("fresh.r66", "new"));
    // A caller that does not want the failed name or the error may pass null for both.
    EXPECT_TRUE(GeOutputFiles::Publish(nullptr, nullptr));

    struct stat st;
    ASSERT_EQ(::stat(Path("mode.r66").c_str(), &st), 0);
    // The mask strips the file type bits. A temporary renamed without taking over the old mode
    // would show other permissions here.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // The umask can only be read by setting it, so it is set to 0 and put back at once.
    mode_t mask = ::umask(0);
    ::umask(mask);
    ASSERT_EQ(::stat(Path("fresh.r66").c_str(), &st), 0);
    // A new target gets the mode a plain open would give: with a umask of 022 that is 0644.
    EXPECT_EQ(st.st_mode & 07777, 0666u & ~mask);
    // Renaming onto the link itself would have replaced it with a plain file and left real.r66
    // old.
    EXPECT_TRUE(fs::is_symlink(Path("link.r66")));
    EXPECT_EQ(Text(Path("real.r66")), "new");
}

TEST_F(GeOutputFilesTest, TargetThatIsNoRegularFileIsWrittenDirectly) {
    GeOutputFiles::StartRun();
    int slot = -1;
    int fd = GeOutputFiles::Open("/dev/null", &slot);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::write(fd, "x", 1), 1);
    ::close(fd);
    // For a plain target Drop() deletes a temporary; here there is none, and the device itself
    // must survive even when the test runs as root.
    GeOutputFiles::Drop(slot);
    EXPECT_TRUE(fs::is_character_file("/dev/null")) << "an abandoned device output is no file";
    fd = GeOutputFiles::Open("/dev/null", &slot);
    ASSERT_GE(fd, 0);
    ::close(fd);
    GeOutputFiles::Keep(slot);
    EXPECT_TRUE(GeOutputFiles::Publish(nullptr, nullptr));
    // Publish() must not rename anything over the device either.
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST_F(GeOutputFilesTest, OpenTellsWhyAnOutputCannotBeMade) {
    fs::create_directory(Path("sub"));
    struct Case {
        std::string target;
        int error;
    } cases[] = {
        {Path("no/such/x.r66"), ENOENT},
        {Path("sub"), EISDIR},
    };
    for (const Case& c : cases) {
        int slot = -1;
        // Cleared so that a value left by an earlier call cannot pass for the expected error.
        errno = 0;
        EXPECT_EQ(GeOutputFiles::Open(c.target, &slot), -1) << c.target;
        EXPECT_EQ(errno, c.error) << c.target;
    }
    // Root may write to files regardless of their permission bits, so the refusal can only be
    // expected for other users.
    if (::geteuid() != 0) {
        // A file that may not be written is refused, as opening it would be.
        Put(Path("ro.r66"), "old");
        ::chmod(Path("ro.r66").c_str(), 0444);
        int slot = -1;
        // The folder is writable, so a temporary and a rename would both succeed; the refusal has
        // to come from looking at the target's own permissions.
        EXPECT_EQ(GeOutputFiles::Open(Path("ro.r66"), &slot), -1);
        EXPECT_EQ(errno, EACCES);
    }
    // No temporary was left behind by a failed open.
    for (const std::string& name : Names())
        EXPECT_NE(name[0], '.') << name;
}

} // namespace
