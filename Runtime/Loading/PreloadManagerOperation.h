// PreloadManagerOperation: an asynchronous operation that the loading queue runs. Its work is done in two halves:
// Perform on the loading thread, then (when it has one) IntegrateMainThread on the main thread, which the loading
// thread waits for. The completion callback is AsyncOperation's callback slot: the queue invokes it when the
// operation has finished, or only its clean-up when the operation is dropped.
#pragma once

#include "Runtime/Settings/AsyncOperation.h"

class PreloadManagerOperation : public AsyncOperation
{
public:
    PreloadManagerOperation() = default;

    // Loading thread.
    virtual void Perform() = 0;
    // Main thread, once Perform has returned; the loading thread waits until it has returned.
    virtual void IntegrateMainThread() {}
    virtual bool HasIntegrateMainThread() { return false; }
    // True when the frame after the request must not end before the operation has finished: the next main-thread
    // update of the queue then blocks until everything queued is done.
    virtual bool MustCompleteNextFrame() { return false; }

protected:
    ~PreloadManagerOperation() override = default;
};
