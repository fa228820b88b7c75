#include "platform/system/RecordingRecords.h"

#include <gtest/gtest.h>

#include <cerrno>

using platform::RecordingEnd;

// A record's line reads back as written; a line that is not one (missing in an older record,
// garbled, a stage or number out of range) reads as a recording cut short by the process's end.
TEST(RecordingRecords, AnEndReadsBackOrAsCutShort) {
    for (const RecordingEnd& end :
         {RecordingEnd{}, RecordingEnd{RecordingEnd::Stage::Named, ENOSPC, 0},
          RecordingEnd{RecordingEnd::Stage::Unclosed, EFBIG, EIO},
          RecordingEnd{RecordingEnd::Stage::Unnamed, 0, EPERM}})
        EXPECT_EQ(platform::recordingEndOf(platform::recordingEndLine(end)), end);
    for (const char* line : {"", "end", "end 1 2", "end 9 0 0", "end -1 0 0", "end 1 -28 0",
                             "fin 1 28 0", "end x 1 2"})
        EXPECT_EQ(platform::recordingEndOf(line), RecordingEnd{}) << line;
}
