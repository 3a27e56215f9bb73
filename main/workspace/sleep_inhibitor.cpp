/*
 * Owns at most one platform lock: hold() creates it, release() destroys it, and the system's grant
 * is passed on as a signal.
 */
#include "workspace/sleep_inhibitor.h"

SleepInhibitor::SleepInhibitor(QObject* parent, QString bus_address)
    : QObject(parent), bus_address_(std::move(bus_address))
{
}

SleepInhibitor::~SleepInhibitor() = default;

void SleepInhibitor::hold()
{
    if (lock_)
        return;
    lock_ = make_sleep_lock(this, bus_address_, [this] { emit lock_granted(); });
}

void SleepInhibitor::release() { lock_.reset(); }
