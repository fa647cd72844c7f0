/*
 * Checks the job scheduler end to end: every job of a batch runs exactly once and fills its own
 * result slot. This is checked with 0, 1 and 8 workers and with several owner threads sharing one
 * scheduler. Other tests cover the worker-count formula, inline running without workers, refusal
 * of a seventeenth group, reports for invalid or unreserved groups, the per-group job limit and
 * the process-wide instance. RunBatch does the reserve, add and wait sequence, then checks each
 * Work's run counter and result. ConsoleCapture records the scheduler's messages so that tests can
 * match their text.
 */
#include "Runtime/Threads/JobScheduler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Platform/Linux/SystemInfo.h"
#include "Runtime/Testing/ConsoleCapture.h"

namespace
{
// runs is atomic because workers and the waiting thread may run jobs of one batch at once; a value
// of 1 shows the job ran exactly once.
struct Work
{
    int input = 0;
    std::atomic<int> runs{0};
};

int Square(void* data)
{
    Work* work = static_cast<Work*>(data);
    work->runs.fetch_add(1);
    return work->input * work->input;
}

// The 5 ms sleep keeps jobs in flight long enough for workers to claim them.
int SlowSquare(void* data)
{
    Thread::Sleep(0.005);
    return Square(data);
}

// Runs count jobs in one group and checks that each ran once and filled its own result slot.
void RunBatch(JobScheduler& scheduler, int count, JobFunc func)
{
    std::vector<Work> work(count);
    std::vector<int> results(count, -1);
    for (int i = 0; i < count; ++i)
        work[i].input = i;
    JobScheduler::JobGroupID group = scheduler.ReserveGroup(count);
    ASSERT_NE(-1, group);
    for (int i = 0; i < count; ++i)
        ASSERT_TRUE(scheduler.AddJob(group, func, &work[i], &results[i]));
    scheduler.WaitGroup(group);
    for (int i = 0; i < count; ++i)
    {
        ASSERT_EQ(1, work[i].runs.load()) << "job " << i;
        ASSERT_EQ(i * i, results[i]) << "job " << i;
    }
}

class JobSchedulerWorkers : public ::testing::TestWithParam<int>
{
};
} // namespace

TEST_P(JobSchedulerWorkers, EveryJobRunsOnceAndFillsItsResultSlot)
{
    // When every thread starts, the constructor keeps exactly the requested worker count.
    JobScheduler scheduler(GetParam());
    EXPECT_EQ(GetParam(), scheduler.GetWorkerCount());
    RunBatch(scheduler, 10, Square);
    RunBatch(scheduler, 5000, Square);
    // Slow jobs are claimed by the workers, so the waiter must sleep on the group until they finish.
    RunBatch(scheduler, 12, SlowSquare);
    // A zero-job group: reserve, add nothing, and WaitGroup returns at once and frees the group.
    RunBatch(scheduler, 0, Square);
}

TEST_P(JobSchedulerWorkers, SeveralOwnersShareTheWorkersWithoutLosingJobs)
{
    JobScheduler scheduler(GetParam());
    std::atomic<int> total{0};
    std::vector<std::thread> owners;
    // Four owners each hold one group at a time, well under 16, so ReserveGroup never refuses. The
    // total must reach 4 × 50 × 40 = 8000.
    for (int owner = 0; owner < 4; ++owner)
        owners.emplace_back([&] {
            for (int round = 0; round < 50; ++round)
            {
                const int kJobs = 40;
                JobScheduler::JobGroupID group = scheduler.ReserveGroup(kJobs);
                ASSERT_NE(-1, group);
                std::vector<int> results(kJobs, 0);
                for (int i = 0; i < kJobs; ++i)
                    scheduler.AddJob(
                        group,
                        [](void* data) {
                            static_cast<std::atomic<int>*>(data)->fetch_add(1);
                            return 1;
                        },
                        &total, &results[i]);
                scheduler.WaitGroup(group);
                for (int i = 0; i < kJobs; ++i)
                    ASSERT_EQ(1, results[i]);
            }
        });
    for (std::thread& owner : owners)
        owner.join();
    EXPECT_EQ(4 * 50 * 40, total.load());
}

INSTANTIATE_TEST_SUITE_P(WorkerCounts, JobSchedulerWorkers, ::testing::Values(0, 1, 8));

TEST(JobScheduler, WorkerCountLeavesOneProcessorAndStopsAt128)
{
    struct Case
    {
        int processors, workers;
    } cases[] = {{1, 0}, {2, 1}, {8, 7}, {129, 128}, {200, 128}};
    // Each case goes through min(processors - 1, 128): 1 → 0, 2 → 1, 8 → 7, 129 → 128, 200 → 128.
    for (const Case& c : cases)
        EXPECT_EQ(c.workers, JobScheduler::ComputeWorkerCount(c.processors)) << c.processors << " processors";
}

TEST(JobScheduler, WithoutWorkersAJobRunsInsideAddJob)
{
    JobScheduler scheduler(0);
    Work work;
    work.input = 3;
    int result = 0;
    JobScheduler::JobGroupID group = scheduler.ReserveGroup(1);
    ASSERT_TRUE(scheduler.AddJob(group, Square, &work, &result));
    // The result is written before AddJob returns, ahead of WaitGroup.
    EXPECT_EQ(9, result);
    scheduler.WaitGroup(group);
    EXPECT_EQ(1, work.runs.load());
}

TEST(JobScheduler, ASeventeenthGroupIsRefusedUntilOneIsWaitedFor)
{
    for (int workers : {0, 2})
    {
        JobScheduler scheduler(workers);
        ConsoleCapture log;
        std::vector<JobScheduler::JobGroupID> groups;
        // Groups come in index order because ReserveGroup scans from 0 and takes the first free
        // one. The seventeenth request gets -1 and exactly one message.
        for (int i = 0; i < JobScheduler::kMaxJobGroups; ++i)
            groups.push_back(scheduler.ReserveGroup(4));
        for (int i = 0; i < JobScheduler::kMaxJobGroups; ++i)
            EXPECT_EQ(i, groups[i]);
        EXPECT_EQ(-1, scheduler.ReserveGroup(4));
        std::vector<std::string> lines = ConsoleCapture::Lines();
        ASSERT_EQ(1u, lines.size());
        EXPECT_EQ("JobScheduler: too many job groups\n \n(Filename:  Line: 301)\n\n", lines[0]);

        // Waiting on a group with no jobs returns at once and frees it.
        scheduler.WaitGroup(groups[5]);
        // Group 5, freed by the wait, is again the first free index.
        EXPECT_EQ(5, scheduler.ReserveGroup(4));
        // groups[5] may be waited for again because index 5 was reserved a second time; this frees
        // all sixteen.
        for (JobScheduler::JobGroupID group : groups)
            scheduler.WaitGroup(group);
    }
}

TEST(JobScheduler, InvalidGroupsAreReportedAndTheirJobsNotRun)
{
    JobScheduler scheduler(2);
    ConsoleCapture log;
    Work work;
    // -1 and 16 lie outside 0 to 15, so these calls report "Invalid job group ID" with the AddJob
    // and WaitGroup tags. Group 3 is in range but free, so its calls give the not-reserved
    // messages.
    EXPECT_FALSE(scheduler.AddJob(-1, Square, &work));
    EXPECT_FALSE(scheduler.AddJob(JobScheduler::kMaxJobGroups, Square, &work));
    scheduler.WaitGroup(JobScheduler::kMaxJobGroups);
    // A group in range that nobody reserved is refused as well: adding to it would corrupt its counts.
    EXPECT_FALSE(scheduler.AddJob(3, Square, &work));
    scheduler.WaitGroup(3);
    // None of the refused jobs ran.
    EXPECT_EQ(0, work.runs.load());

    EXPECT_EQ(2, ConsoleCapture::Count("Invalid job group ID\n \n(Filename:  Line: 272)"));
    EXPECT_EQ(1, ConsoleCapture::Count("Invalid job group ID\n \n(Filename:  Line: 351)"));
    EXPECT_EQ(1, ConsoleCapture::Count("JobScheduler: job group is full or not reserved, job refused"));
    EXPECT_EQ(1, ConsoleCapture::Count("JobScheduler: waiting for a job group that is not reserved"));

    // The table is untouched: all sixteen groups can still be reserved.
    for (int i = 0; i < JobScheduler::kMaxJobGroups; ++i)
        EXPECT_EQ(i, scheduler.ReserveGroup(0));
}

TEST(JobScheduler, JobsBeyondTheReservedCountAreRefused)
{
    JobScheduler scheduler(2);
    ConsoleCapture log;
    std::vector<Work> work(3);
    int results[3] = {-1, -1, -1};
    for (int i = 0; i < 3; ++i)
        work[i].input = i + 1;
    // Reserved for 2, so the third AddJob fails the reservedJobs check: its slot keeps -1 and its
    // Work never runs. Inputs 1 and 2 give 1 and 4.
    JobScheduler::JobGroupID group = scheduler.ReserveGroup(2);
    EXPECT_TRUE(scheduler.AddJob(group, Square, &work[0], &results[0]));
    EXPECT_TRUE(scheduler.AddJob(group, Square, &work[1], &results[1]));
    EXPECT_FALSE(scheduler.AddJob(group, Square, &work[2], &results[2]));
    scheduler.WaitGroup(group);
    EXPECT_EQ(1, results[0]);
    EXPECT_EQ(4, results[1]);
    EXPECT_EQ(-1, results[2]);
    EXPECT_EQ(0, work[2].runs.load());
    EXPECT_EQ(1, ConsoleCapture::Count("JobScheduler: job group is full or not reserved, job refused"));
}

TEST(JobScheduler, TheProcessWideSchedulerFollowsTheProcessorCount)
{
    // This holds only if no earlier test in the process started the process-wide scheduler.
    EXPECT_EQ(nullptr, GetJobScheduler());
    StartJobScheduler();
    ASSERT_NE(nullptr, GetJobScheduler());
    EXPECT_EQ(JobScheduler::ComputeWorkerCount(GetProcessorCount()), GetJobScheduler()->GetWorkerCount());
    RunBatch(*GetJobScheduler(), 100, Square);
    // Destroying it sets the pointer back to null.
    DestroyJobScheduler();
    EXPECT_EQ(nullptr, GetJobScheduler());
}
