// The ring and the second thread the engine hashes on: every piece arrives once and in order,
// and neither side can be left waiting when the other gives up or fails.
#include "piece_ring.h"
#include "side_thread.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <vector>

namespace veilnote::test {
namespace {

constexpr std::size_t pieceBytes = sizeof(std::size_t);

class ParallelPieceRing : public ::testing::TestWithParam<std::size_t> {};

// Small rings give a batch of one; larger ones make both sides wait for half the ring.
TEST_P(ParallelPieceRing, DeliversEveryPieceOnceInOrder) {
    PieceRing ring(GetParam(), pieceBytes);
    constexpr std::size_t pieces = 2000;
    SideThread filler(ring, [&ring] {
        for (std::size_t i = 0; i < pieces; ++i) {
            PieceRing::Piece* piece = ring.nextToFill();
            if (piece == nullptr) {
                ADD_FAILURE() << "ring abandoned";
                break;
            }
            std::memcpy(piece->storage, &i, sizeof i);
            piece->data = piece->storage;
            piece->size = sizeof i;
            ring.filled();
        }
        ring.finishFilling();
    });
    std::vector<std::size_t> seen;
    while (const PieceRing::Piece* piece = ring.nextToDrain()) {
        std::size_t value = 0;
        std::memcpy(&value, piece->data, sizeof value);
        seen.push_back(value);
        ring.drained();
    }
    filler.join();
    ASSERT_EQ(seen.size(), pieces);
    for (std::size_t i = 0; i < pieces; ++i) {
        ASSERT_EQ(seen[i], i);
    }
}

TEST_P(ParallelPieceRing, AFillerWaitingOnAFullRingStopsWhenTheDrainerGivesUp) {
    PieceRing ring(GetParam(), pieceBytes);
    std::size_t filled = 0;
    {
        SideThread filler(ring, [&] {
            while (ring.nextToFill() != nullptr) {
                ++filled;
                ring.filled();
            }
        });
        ASSERT_NE(ring.nextToDrain(), nullptr);
        ring.drained();
        // The filler soon fills the ring and waits for room that never comes: leaving the scope
        // abandons the ring, without which it would wait forever.
    }
    EXPECT_GE(filled, 1u);
}

TEST_P(ParallelPieceRing, ADrainerWaitingOnAnEmptyRingStopsWhenTheFillerGivesUp) {
    PieceRing ring(GetParam(), pieceBytes);
    std::size_t drained = 0;
    {
        SideThread drainer(ring, [&] {
            while (ring.nextToDrain() != nullptr) {
                ++drained;
                ring.drained();
            }
        });
        PieceRing::Piece* piece = ring.nextToFill();
        ASSERT_NE(piece, nullptr);
        piece->data = piece->storage;
        piece->size = 0;
        ring.filled();
    }
    EXPECT_LE(drained, 1u);
}

INSTANTIATE_TEST_SUITE_P(RingSizes, ParallelPieceRing, ::testing::Values(1, 2, 3, 8));

TEST(ParallelSideThread, JoinRaisesTheJobsException) {
    PieceRing ring(2, pieceBytes);
    SideThread thread(ring, [] { throw std::runtime_error("error updating hash"); });
    try {
        thread.join();
        FAIL() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "error updating hash");
    }
}

TEST(ParallelSideThread, AnUnjoinedFailureIsDroppedWithTheObject) {
    PieceRing ring(2, pieceBytes);
    EXPECT_NO_THROW({ SideThread thread(ring, [] { throw std::runtime_error("lost"); }); });
}

} // namespace
} // namespace veilnote::test
