// One copy at a time on one player's records: the claim is held per records folder for the
// life of the process, and a second copy can ask the first to come forward.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "TestSupport.h"
#include "sdl/SingleCopy.h"

TEST(SingleCopy, TheRecordsAreHeldByOneProcessWhichIsAskedForward) {
    TempAppFolder folder;
    const std::string records = folder.Data();
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    // The first copy: claims the records, says so, and waits (at most 10 s) to be asked
    // forward; its exit status tells how often it was asked.
    const pid_t first = fork();
    if (first == 0) {
        const bool ours = single_copy::ClaimRecords(records) == single_copy::Claim::Ours;
        (void)!write(ready[1], ours ? "y" : "n", 1);
        int asked = 0;
        for (int i = 0; i < 2000 && asked == 0; ++i) {
            asked += single_copy::ForwardAsked();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        asked += single_copy::ForwardAsked();  // once per asking
        _exit(ours ? asked : 99);
    }
    char claimed = 0;
    ASSERT_EQ(read(ready[0], &claimed, 1), 1);
    EXPECT_EQ(claimed, 'y');

    // A second copy finds the records held; asking the first to come forward is separate.
    EXPECT_EQ(single_copy::ClaimRecords(records), single_copy::Claim::Running);
    single_copy::AskForward(records);
    int status = 0;
    waitpid(first, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << "asked forward once";
    close(ready[0]);
    close(ready[1]);

    // Once the first copy has ended, its records are free.
    EXPECT_EQ(single_copy::ClaimRecords(records), single_copy::Claim::Ours);
}
