/*
 * Checks that HashingFileWriter passes every byte through to its descriptor while hashing it,
 * returns the hex SHA-256 from Finish, and reports a failed write by returning false and keeping
 * the errno.
 */
#include "nvx/synapse/HashingFileWriter.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "nvx/synapse/testing/UpdateServer.h"
#include "nvx/test/TempDir.h"

using nvx::synapse::HashingFileWriter;

TEST(HashingFileWriter, WritesEverythingAndHashesItAcrossBufferBoundaries) {
    nvx::test::TempDir dir;
    // This is 9437201 bytes written in 300001-byte pieces: 31 full pieces and then 137170 bytes,
    // which substr clamps.
    const std::string bytes = nvx::synapse::testing::PatternBytes(9 * 1024 * 1024 + 17, 5);
    const int fd = ::open((dir / "out").c_str(), O_WRONLY | O_CREAT, 0600);
    std::string digest;
    {
        HashingFileWriter writer(fd);
        for (std::size_t at = 0; at < bytes.size(); at += 300001)
            ASSERT_TRUE(writer.Write(std::string_view(bytes).substr(at, 300001)));
        digest = writer.Finish();
    }
    ::close(fd);
    EXPECT_EQ(digest, nvx::synapse::Sha256Hex(bytes));
    EXPECT_EQ(nvx::test::ReadFile(dir / "out"), bytes);
}

TEST(HashingFileWriter, AFailedWriteIsReported) {
    nvx::test::TempDir dir;
    nvx::test::WriteFile(dir / "in", "x");
    // The descriptor is read-only, so the write fails with EBADF.
    const int fd = ::open((dir / "in").c_str(), O_RDONLY);
    HashingFileWriter writer(fd);
    EXPECT_FALSE(writer.Write("data"));
    EXPECT_EQ(writer.Error(), EBADF);
    ::close(fd);
}
