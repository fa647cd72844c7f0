// Spreads small jobs over a pool of worker threads. Work comes in batches called job groups: reserve a group for
// at most n jobs, add the jobs, then wait for the group; the waiting thread runs unclaimed jobs of its group itself.
//
//     JobScheduler::JobGroupID group = scheduler.ReserveGroup(count);   // -1: do the work yourself
//     for (...) scheduler.AddJob(group, Function, &data[i], &results[i]);
//     scheduler.WaitGroup(group);                                      // every result slot is filled now
//
// A group belongs to the thread that reserved it: that thread adds its jobs and waits for it. Jobs of a group run
// concurrently and in any order. With no worker threads (one processor) every job runs inside AddJob.
#pragma once

#include <memory>
#include <vector>

#include "Runtime/Threads/LightweightLock.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Thread.h"

typedef int (*JobFunc)(void* userData);

class JobScheduler
{
public:
    typedef int JobGroupID;
    enum
    {
        kMaxJobGroups = 16,
        kMaxWorkerThreads = 128,
        kJobArrayGranularity = 256,
    };

    // workerCount 0 or less runs every job on the calling thread.
    JobScheduler(int workerCount, int groupCount = kMaxJobGroups);
    // Stops and joins the workers. Groups still reserved are abandoned.
    ~JobScheduler();
    JobScheduler(const JobScheduler&) = delete;
    JobScheduler& operator=(const JobScheduler&) = delete;

    // A free group sized for maxJobs jobs, or -1 (with a message) when every group is in use.
    JobGroupID ReserveGroup(int maxJobs);
    // Queues the job (or runs it at once without workers). When result is given it receives the job's return
    // value before WaitGroup returns. False, with a message and without running the job, for a group that is
    // not reserved or already holds the number of jobs it was reserved for.
    bool AddJob(JobGroupID group, JobFunc func, void* userData, int* result = nullptr);
    // Runs the group's unclaimed jobs on the calling thread, waits for those that workers took, frees the group.
    void WaitGroup(JobGroupID group);

    int GetWorkerCount() const { return m_WorkerCount; }
    int GetGroupCount() const { return m_GroupCount; }

    // The worker count for a device: one processor is left to the calling thread, at most 128 workers.
    static int ComputeWorkerCount(int processorCount);

private:
    struct JobInfo
    {
        JobFunc func;
        void* userData;
        int* result;
    };

    // Counters are changed only through the atomic calls. A group belongs to the thread that reserved it;
    // workers touch it through the counters and the job records below job count.
    struct JobGroup
    {
        // -1 when free; 1 after reservation, +1 per added job, -1 per finished job, -1 by the waiter.
        volatile int activeJobs = -1;
        // Workers whose current group this is; changed under the scheduler's lock.
        volatile int workersInside = 0;
        volatile int nextJob = 0;
        volatile int jobsAdded = 0;
        // How many jobs the owner may add; written by the owner under the lock at reservation.
        int reservedJobs = 0;
        std::vector<JobInfo> jobs;
        Semaphore doneSemaphore;
    };

    static int WorkerLoop(void* scheduler);
    bool ClaimJobFromGroup(int group, JobInfo& job);
    // Finds a job for a worker whose previous group is *workerGroup; updates *workerGroup.
    bool ClaimJob(int& workerGroup, JobInfo& job);
    void RunJob(int group, const JobInfo& job);
    void WakeWorkers(int count);
    bool IsValidGroup(JobGroupID group) const { return group >= 0 && group < m_GroupCount; }

    std::unique_ptr<JobGroup[]> m_Groups;
    int m_GroupCount = 0;
    int m_WorkerCount = 0;
    std::unique_ptr<Thread[]> m_Threads;
    volatile int m_Quit = 0;
    // Guards the group table scan, workersInside and reservation.
    LightweightLock m_Lock;
    Semaphore m_WakeSemaphore;
    volatile int m_IdleWorkers = 0;
    // The group workers look at first; read without the lock.
    volatile int m_LastGroup = 0;
};

// The process-wide scheduler, created when graphics start and destroyed at engine shut-down.
void StartJobScheduler();
// Null before StartJobScheduler and after DestroyJobScheduler.
JobScheduler* GetJobScheduler();
void DestroyJobScheduler();
