// The host's file writes, both ways they go (an unnamed file linked into
// place, a named temporary renamed into place): the target whole or not
// there, and nothing else left in the folder, also when a signal ends the
// process in the middle of a write.
#include "HostFixture.h"

#include "platform/host/HostFileWrite.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

class FileWriteTest : public HostTest
{
};

const FileWriteWay Ways[] = {UnnamedWhereOffered, NamedTemporary};

const char Content[] = "the whole content";

// A test run started in the background by a shell without job control
// inherits SIGINT and SIGQUIT ignored, which the host rightly keeps so: the
// ending signals are put back to their defaults before any test, as a
// terminal's session gives them.
[[maybe_unused]] const bool EndingSignalsAtDefault = [] {
    for (int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        signal(number, SIG_DFL);
    return true;
}();

} // namespace

TEST_F(FileWriteTest, PutsTheFileInPlaceWholeAndLeavesNothingElse)
{
    for (FileWriteWay way : Ways) {
        for (bool replacing : {false, true}) {
            SCOPED_TRACE(std::string(way == NamedTemporary ? "named" : "unnamed") +
                         (replacing ? ", replacing" : ", new"));
            std::string folder = Scratch + "/out" + std::to_string(way) + std::to_string(replacing);
            MakeFolder(folder);
            std::string target = folder + "/Target.txt";
            if (replacing)
                WriteFile(target, "an older, longer content of the file");
            HostFileWrite file;
            ASSERT_EQ(BeginFileWrite(file, folder.c_str(), 0644, way), 0);
            ASSERT_TRUE(WriteAll(file.descriptor, Content, sizeof Content - 1));
            // Until the end the target is as it was.
            EXPECT_EQ(ReadFile(target),
                      replacing ? "an older, longer content of the file" : "<missing>");
            ASSERT_EQ(FinishFileWrite(file, target.c_str()), 0);
            EXPECT_EQ(ReadFile(target), Content);
            EXPECT_EQ(ListFolder(folder), "Target.txt");
        }
    }
}

TEST_F(FileWriteTest, AnAbandonedWriteLeavesNothing)
{
    for (FileWriteWay way : Ways) {
        std::string folder = Scratch + "/abandoned" + std::to_string(way);
        MakeFolder(folder);
        HostFileWrite file;
        ASSERT_EQ(BeginFileWrite(file, folder.c_str(), 0644, way), 0);
        ASSERT_TRUE(WriteAll(file.descriptor, Content, sizeof Content - 1));
        AbandonFileWrite(file);
        EXPECT_EQ(ListFolder(folder), "") << "way " << way;
    }
}

TEST_F(FileWriteTest, AnEndingSignalDuringTheWriteLeavesNothing)
{
    for (FileWriteWay way : Ways) {
        for (int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
            SCOPED_TRACE(std::string(way == NamedTemporary ? "named, " : "unnamed, ") +
                         strsignal(number));
            std::string folder = Scratch + "/ended" + std::to_string(way) + std::to_string(number);
            MakeFolder(folder);
            pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                HostFileWrite file;
                if (BeginFileWrite(file, folder.c_str(), 0644, way) != 0 ||
                    !WriteAll(file.descriptor, Content, sizeof Content - 1))
                    _exit(1);
                raise(number);
                _exit(2); // the signal did not end the process
            }
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
            EXPECT_EQ(WTERMSIG(status), number);
            EXPECT_EQ(ListFolder(folder), "");
        }
    }
}
