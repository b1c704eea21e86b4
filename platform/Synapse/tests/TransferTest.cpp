// A transfer from a real HTTP server on loopback whose callbacks throw: nothing unwinds through
// libcurl; the transfer ends, and the reason is what it reports.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "nvx/synapse/Transfer.h"
#include "nvx/test/PeerProcess.h"
#include "nvx/test/TempDir.h"

namespace nvx::synapse {
namespace {

class Transfer : public ::testing::Test {
protected:
    Transfer() {
        std::filesystem::create_directories(dir / "public");
        test::WriteFile(dir / "public" / "big.bin", std::string(4 << 20, 'x'));
        server = std::make_unique<test::PeerProcess>(std::vector<std::string>{
            "/usr/bin/python3", test::PeersFolder() + "/http_peer.py", (dir / "public").string()});
        url = "http://127.0.0.1:" + std::to_string(server->port()) + "/big.bin";
    }
    test::TempDir dir;
    std::unique_ptr<test::PeerProcess> server;
    std::string url;
};

TEST_F(Transfer, ASinkThatThrowsEndsTheTransferWithItsReason) {
    int calls = 0;
    const TransferResult disk = Fetch(url, {}, 8 << 20, [&](std::string_view, std::string&) -> bool {
        if (++calls == 2)
            throw std::runtime_error("the disk is full");
        return true;
    });
    EXPECT_EQ(disk.outcome, TransferOutcome::Failed);
    EXPECT_NE(disk.error.find("the disk is full"), std::string::npos) << disk.error;
    EXPECT_EQ(calls, 2) << "the transfer went on after the failure";

    const TransferResult memory =
        Fetch(url, {}, 8 << 20, [](std::string_view, std::string&) -> bool { throw std::bad_alloc(); });
    EXPECT_EQ(memory.outcome, TransferOutcome::Failed);
    EXPECT_NE(memory.error.find("out of memory"), std::string::npos) << memory.error;
}

TEST_F(Transfer, AProgressReportThatThrowsEndsTheTransferWithItsReason) {
    TransferOptions options;
    options.progress = [](std::uint64_t) { throw std::runtime_error("the progress line cannot be sent"); };
    const TransferResult result =
        Fetch(url, options, 8 << 20, [](std::string_view, std::string&) { return true; });
    EXPECT_EQ(result.outcome, TransferOutcome::Failed);
    EXPECT_NE(result.error.find("the progress line cannot be sent"), std::string::npos) << result.error;

    // The same transfer without the failure goes through.
    options.progress = nullptr;
    EXPECT_EQ(Fetch(url, options, 8 << 20, [](std::string_view, std::string&) { return true; }).outcome,
              TransferOutcome::Done);
}

// curl ends a transfer with "Out of memory" when a header line outgrows its buffer; the user is
// told what the server did instead. A line just within the buffer still goes through.
TEST_F(Transfer, AnOversizedHeaderLineIsReportedAsSuch) {
    test::WriteFile(dir / "public" / "small.bin", "image");
    test::PeerProcess faulty({"/usr/bin/python3", test::PeersFolder() + "/http_peer.py",
                              (dir / "public").string(), "--fault", "/long.bin=header:200000", "--fault",
                              "/within.bin=header:90000"});
    const std::string base = "http://127.0.0.1:" + std::to_string(faulty.port());
    std::filesystem::copy_file(dir / "public" / "small.bin", dir / "public" / "long.bin");
    std::filesystem::copy_file(dir / "public" / "small.bin", dir / "public" / "within.bin");
    const auto fetch = [&](const std::string& path) {
        return Fetch(base + path, {}, 1024, [](std::string_view, std::string&) { return true; });
    };

    const TransferResult refused = fetch("/long.bin");
    EXPECT_EQ(refused.outcome, TransferOutcome::Failed);
    EXPECT_EQ(refused.error,
              "The update server sent a header line longer than 102400 bytes, the most a "
              "transfer accepts, for " +
                  base + "/long.bin");
    EXPECT_EQ(fetch("/within.bin").outcome, TransferOutcome::Done);
}

}  // namespace
}  // namespace nvx::synapse
