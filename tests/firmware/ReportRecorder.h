#pragma once
// The firmware tests' older name for the shared recording reporter installed while it lives
// (the download tests use it).
#include "support/RecordingReporter.h"

namespace loadertest {
using ReportRecorder = testsupport::InstalledRecordingReporter;
}  // namespace loadertest
