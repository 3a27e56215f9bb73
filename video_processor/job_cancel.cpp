/*
 * Ends a job by throwing a JobError marked as cancelled; a null token means the job cannot be
 * cancelled.
 */
#include "video_processor/job_cancel.h"

#include "video_processor/job_error.h"

void throw_cancelled() { throw JobError(QStringLiteral("已取消"), true); }

void throw_if_cancelled(const CancelToken* cancel)
{
    if (cancel && cancel->cancelled())
        throw_cancelled();
}
