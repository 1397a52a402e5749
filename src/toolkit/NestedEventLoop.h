// An event loop for a wait nested inside a handler, made only where one can run.
#pragma once

#include <memory>

#include <QEventLoop>

namespace tavelo {

// A new event loop for this thread, or null when none can run here: without an application
// object, or on a thread whose event dispatcher cannot be set up. Making the loop sets up the
// thread's dispatcher when it has none yet.
std::unique_ptr<QEventLoop> MakeNestedEventLoop();

}  // namespace tavelo
