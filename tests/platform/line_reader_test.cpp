// Protocol lines as both hosts read them: whole lines as they arrive, the last one even without its
// newline, and a wait that a wake-up (the quit signal's pipe) ends.
#include "platform/line_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace fh::test {

TEST(LineReader, SplitsLinesAsTheyArriveAndKeepsAnUnendedLastOne) {
    int in[2];
    ASSERT_EQ(pipe(in), 0);
    LineReader reader(in[0]);
    std::string line;
    EXPECT_EQ(reader.Next(line, 0), LineReader::Result::Waiting);  // nothing yet, no wait
    ASSERT_EQ(write(in[1], "one\ntw", 6), 6);
    EXPECT_EQ(reader.Next(line, 0), LineReader::Result::Line);
    EXPECT_EQ(line, "one");
    EXPECT_EQ(reader.Next(line, 0), LineReader::Result::Waiting);  // half a line waits for the rest
    ASSERT_EQ(write(in[1], "o\nthree", 7), 7);
    close(in[1]);
    EXPECT_EQ(reader.Next(line, -1), LineReader::Result::Line);
    EXPECT_EQ(line, "two");
    EXPECT_EQ(reader.Next(line, -1), LineReader::Result::Line);
    EXPECT_EQ(line, "three");
    EXPECT_EQ(reader.Next(line, -1), LineReader::Result::Ended);
    EXPECT_TRUE(reader.Ended());
    close(in[0]);
}

TEST(LineReader, AWakeUpEndsAWaitWithoutInput) {
    int in[2], wake[2];
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(pipe(wake), 0);
    LineReader reader(in[0], wake[0]);
    ASSERT_EQ(write(wake[1], "x", 1), 1);
    std::string line;
    EXPECT_EQ(reader.Next(line, -1), LineReader::Result::Waiting);  // returns instead of blocking
    EXPECT_FALSE(reader.Ended());
    for (int fd : {in[0], in[1], wake[0], wake[1]}) close(fd);
}

}  // namespace fh::test
