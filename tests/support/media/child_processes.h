#pragma once

#include <QList>
#include <QString>

// Child processes of the running test, read from /proc (none where there is
// no /proc): to see that a job started its tool and that nothing outlives it.
namespace test_media {

struct ChildQuery {
    QString program;           // only children of this name, as /proc shows it; all when empty
    bool live_only = false;    // leave out children that have exited but are not reaped yet
    QString not_containing{};  // leave out children with an argument containing this text
};

QList<int> child_pids(const ChildQuery& query = {});

}  // namespace test_media
