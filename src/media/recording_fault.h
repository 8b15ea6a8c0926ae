#pragma once

namespace media {

// Why a recording ended without a whole file.
enum class RecordingFault {
  DiskFull,         // the disk took no more: the file ends at its last whole fragment
  WriteFailed,      // any other write error: the same
  NothingRecorded,  // no picture reached the file, which is removed
};

}  // namespace media
