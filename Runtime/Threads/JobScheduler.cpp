/*
 * Runs batches of jobs on a pool of worker threads, with the thread that reserved a batch helping
 * to finish it. The owner reserves a group, fills its job records through AddJob, which wakes idle
 * workers, and then WaitGroup runs the unclaimed jobs itself and sleeps on the group's semaphore
 * until the last job a worker took finishes. Workers loop in WorkerLoop. ClaimJob takes the next
 * job by compare-and-swap on nextJob and rescans the groups under m_Lock when a group runs dry.
 * Workers sleep on one shared semaphore when nothing is left. Each group's activeJobs counter
 * carries its whole life: -1 when free, then the owner's hold plus pending jobs, and back to -1
 * after the wait.
 */
#include "Runtime/Threads/JobScheduler.h"

#include <algorithm>
#include <thread>

#include "Platform/Linux/SystemInfo.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Threads/AtomicOps.h"

namespace
{
// The process-wide instance behind StartJobScheduler, GetJobScheduler and DestroyJobScheduler;
// read and written without a lock.
JobScheduler* g_JobScheduler = nullptr;

// The line numbers are part of the message contract that log readers match on.
enum
{
    kLineAddJobInvalidGroup = 272,
    kLineTooManyGroups = 301,
    kLineWaitInvalidGroup = 351,
};
} // namespace

// One processor is left for the thread that adds and waits, capped at kMaxWorkerThreads: 8
// processors give 7, 200 give 128 and 1 gives 0. A count of 0 would give -1, which the constructor
// clamps to 0.
int JobScheduler::ComputeWorkerCount(int processorCount)
{
    return std::min(processorCount - 1, (int)kMaxWorkerThreads);
}

JobScheduler::JobScheduler(int workerCount, int groupCount)
{
    m_GroupCount = std::max(groupCount, 0);
    m_Groups.reset(new JobGroup[m_GroupCount]);

    m_WorkerCount = std::max(workerCount, 0);
    if (m_WorkerCount > 0)
    {
        m_Threads.reset(new Thread[m_WorkerCount]);
        for (int i = 0; i < m_WorkerCount; ++i)
        {
            m_Threads[i].SetName("CorvaneWorker");
            // Each worker gets this scheduler as its argument. When a start fails, m_WorkerCount
            // keeps only the threads that did start, so the destructor signals and joins just
            // those.
            if (!m_Threads[i].Run(WorkerLoop, this, 0, -1))
            {
                // Fewer workers still run every job: the waiting thread helps, and with none AddJob runs inline.
                m_WorkerCount = i;
                break;
            }
        }
    }
}

JobScheduler::~JobScheduler()
{
    if (m_WorkerCount > 0)
    {
        // Quit is set before the signals so that each woken worker sees it at the top of its loop.
        // A signal sent to a busy worker is stored by the semaphore and taken at its next wait.
        AtomicStore(&m_Quit, 1);
        for (int i = 0; i < m_WorkerCount; ++i)
            m_WakeSemaphore.Signal();
        for (int i = 0; i < m_WorkerCount; ++i)
            m_Threads[i].WaitForExit(true);
    }
    // Threads are released only after every worker has joined, and the group table after them,
    // since workers read it.
    m_Threads.reset();
    m_Groups.reset();
}

int JobScheduler::WorkerLoop(void* argument)
{
    JobScheduler* scheduler = static_cast<JobScheduler*>(argument);
    // -1 means no current group, so the first ClaimJob goes straight to the locked scan.
    int group = -1;
    while (!AtomicLoad(&scheduler->m_Quit))
    {
        JobInfo job;
        if (scheduler->ClaimJob(group, job))
        {
            scheduler->RunJob(group, job);
        }
        else
        {
            // The worker counts itself idle before sleeping, so WakeWorkers knows a signal has
            // someone to wake. After waking, the loop rechecks m_Quit and tries again.
            AtomicIncrement(&scheduler->m_IdleWorkers);
            scheduler->m_WakeSemaphore.WaitForSignal();
        }
    }
    return 0;
}

// Claims a job without the lock. It gives up once nextJob reaches jobsAdded, and otherwise
// advances nextJob by compare-and-swap, retrying when another thread took that index first.
// Example: nextJob 3 and jobsAdded 5; the thread whose swap to 4 succeeds takes record 3.
bool JobScheduler::ClaimJobFromGroup(int group, JobInfo& job)
{
    JobGroup& g = m_Groups[group];
    for (;;)
    {
        int next = AtomicLoad(&g.nextJob);
        if (next >= AtomicLoad(&g.jobsAdded))
            return false;
        if (AtomicCompareExchange(&g.nextJob, next + 1, next))
        {
            job = g.jobs[next];
            return true;
        }
    }
}

bool JobScheduler::ClaimJob(int& workerGroup, JobInfo& job)
{
    // Staying on the group we worked on last needs no lock: that is the common case inside a big batch.
    if (workerGroup != -1 && workerGroup == AtomicLoad(&m_LastGroup) && ClaimJobFromGroup(workerGroup, job))
        return true;

    // The slow path leaves the old group, lowering the workersInside count that ReserveGroup waits
    // on. It then scans every group from m_LastGroup, wrapping round: with 16 groups and start 14
    // the order is 14, 15, 0, …, 13.
    m_Lock.Lock();
    if (workerGroup != -1)
        AtomicDecrement(&m_Groups[workerGroup].workersInside);
    workerGroup = -1;
    int start = AtomicLoad(&m_LastGroup);
    for (int i = 0; i < m_GroupCount; ++i)
    {
        int candidate = (start + i) % m_GroupCount;
        if (ClaimJobFromGroup(candidate, job))
        {
            AtomicIncrement(&m_Groups[candidate].workersInside);
            AtomicStore(&m_LastGroup, candidate);
            workerGroup = candidate;
            break;
        }
    }
    m_Lock.Unlock();
    return workerGroup != -1;
}

void JobScheduler::RunJob(int group, const JobInfo& job)
{
    int result = job.func(job.userData);
    if (job.result)
    {
        FullMemoryBarrier();
        *job.result = result;
    }
    // The result is published before the count drops, so the waiter sees it once the group is done.
    JobGroup& g = m_Groups[group];
    // The owner's hold of 1 keeps this count above 0 until WaitGroup drops it, so reaching 0 means
    // the owner is waiting or about to. The semaphore stores the signal if the owner has not slept
    // yet.
    if (AtomicDecrement(&g.activeJobs) == 0)
        g.doneSemaphore.Signal();
}

void JobScheduler::WakeWorkers(int count)
{
    // Wakes at most count workers and no more than are counted idle. If a decrement takes the idle
    // count below 0, another waker got the last one, so the count is restored and the loop stops.
    for (int i = 0; i < count && AtomicLoad(&m_IdleWorkers) > 0; ++i)
    {
        if (AtomicDecrement(&m_IdleWorkers) < 0)
        {
            AtomicIncrement(&m_IdleWorkers);
            break;
        }
        m_WakeSemaphore.Signal();
    }
}

JobScheduler::JobGroupID JobScheduler::ReserveGroup(int maxJobs)
{
    maxJobs = std::max(maxJobs, 0);
    m_Lock.Lock();
    // Pass 0 takes only a free group that no worker is still inside. Pass 1 takes a free group
    // anyway and waits below for those workers to leave.
    for (int pass = 0; pass < 2; ++pass)
    {
        for (int i = 0; i < m_GroupCount; ++i)
        {
            JobGroup& g = m_Groups[i];
            if (AtomicLoad(&g.activeJobs) != -1)
                continue;
            if (pass == 0 && AtomicLoad(&g.workersInside) != 0)
                continue;

            // Marking the group held before the wait loop drops the lock keeps another
            // ReserveGroup from taking it meanwhile.
            AtomicStore(&g.activeJobs, 1);
            // A worker still inside may be looking at the old counters; it leaves at its next claim.
            while (AtomicLoad(&g.workersInside) != 0)
            {
                m_Lock.Unlock();
                std::this_thread::yield();
                m_Lock.Lock();
            }
            AtomicStore(&g.nextJob, 0);
            AtomicStore(&g.jobsAdded, 0);
            // Rounding up to a multiple of kJobArrayGranularity lets similar batch sizes reuse the
            // storage: 1000 jobs reserve 1024, and 0 jobs reserve nothing new.
            size_t capacity = ((size_t)maxJobs + kJobArrayGranularity - 1) / kJobArrayGranularity * kJobArrayGranularity;
            if (g.jobs.capacity() < capacity)
                g.jobs.reserve(capacity);
            g.jobs.resize(maxJobs);
            g.reservedJobs = maxJobs;
            m_Lock.Unlock();
            return i;
        }
    }
    m_Lock.Unlock();
    ReportMessage("JobScheduler: too many job groups", 0, "", kLineTooManyGroups, kModeError);
    return -1;
}

bool JobScheduler::AddJob(JobGroupID group, JobFunc func, void* userData, int* result)
{
    // With no workers the group's counters are untouched, so WaitGroup later finds activeJobs at 1
    // and returns without sleeping.
    if (m_WorkerCount <= 0)
    {
        int value = func(userData);
        if (result)
            *result = value;
        return true;
    }
    if (!IsValidGroup(group))
    {
        ReportMessage("Invalid job group ID", 0, "", kLineAddJobInvalidGroup, kModeError);
        return false;
    }

    JobGroup& g = m_Groups[group];
    // Only the owner adds, so jobsAdded cannot move under us; past the reserved count the record has no slot.
    int index = AtomicLoad(&g.jobsAdded);
    // activeJobs at or below 0 means the group is free (-1) or its owner's hold is already gone
    // (0).
    if (AtomicLoad(&g.activeJobs) <= 0 || index >= g.reservedJobs)
    {
        ReportMessage("JobScheduler: job group is full or not reserved, job refused", 0, "", kLineAddJobInvalidGroup,
                      kModeError);
        return false;
    }
    // The job is counted before jobsAdded makes it claimable, so activeJobs never lags behind the
    // jobs that workers can finish.
    AtomicIncrement(&g.activeJobs);
    g.jobs[index] = JobInfo{func, userData, result};
    int added = AtomicIncrement(&g.jobsAdded);
    // Asks for one wake-up per unclaimed job: added 5 with nextJob 3 wakes at most 2 idle workers.
    WakeWorkers(added - AtomicLoad(&g.nextJob));
    return true;
}

void JobScheduler::WaitGroup(JobGroupID group)
{
    if (!IsValidGroup(group))
    {
        ReportMessage("Invalid job group ID", 0, "", kLineWaitInvalidGroup, kModeError);
        return;
    }
    JobGroup& g = m_Groups[group];
    if (AtomicLoad(&g.activeJobs) <= 0)
    {
        // Waiting twice would drive the count below "free" and hand the group out twice.
        ReportMessage("JobScheduler: waiting for a job group that is not reserved", 0, "", kLineWaitInvalidGroup,
                      kModeError);
        return;
    }

    // This drops the owner's hold. At 0 every added job has finished and no sleep is needed.
    // Otherwise the waiter points workers at this group through m_LastGroup, runs what is still
    // unclaimed and sleeps until RunJob signals.
    if (AtomicDecrement(&g.activeJobs) != 0)
    {
        AtomicStore(&m_LastGroup, group);
        JobInfo job;
        while (ClaimJobFromGroup(group, job))
            RunJob(group, job);
        g.doneSemaphore.WaitForSignal();
    }
    // The count is 0 here. The final decrement makes the group free (-1), and reservedJobs 0 fails
    // the slot check of any later AddJob.
    g.reservedJobs = 0;
    AtomicDecrement(&g.activeJobs);
}

void StartJobScheduler()
{
    if (g_JobScheduler)
        return;
    // A second call keeps the existing scheduler. All kMaxJobGroups groups are made.
    g_JobScheduler = new JobScheduler(JobScheduler::ComputeWorkerCount(GetProcessorCount()), JobScheduler::kMaxJobGroups);
}

JobScheduler* GetJobScheduler()
{
    return g_JobScheduler;
}

void DestroyJobScheduler()
{
    // Deleting null does nothing, so this may run before StartJobScheduler or twice.
    delete g_JobScheduler;
    g_JobScheduler = nullptr;
}
