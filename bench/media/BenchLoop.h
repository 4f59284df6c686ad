#pragma once

#include <QTextStream>

#include <functional>

// What the media benchmarks share: printing as they go, turning the event
// loop while they wait, and the CPU a process has used.
namespace BenchLoop {

QTextStream& Out();
// Runs the event loop until `done` or the time is up; false on time-out.
bool Await(const std::function<bool()>& done, int ms = 20000);
void Spin(int ms);
// CPU seconds (user and system) process `pid` has used so far.
double CpuSeconds(qint64 pid);

} // namespace BenchLoop
