#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>

// A set of positive ids as bits, in blocks of 65,536 ids: a table's ids are mostly dense (each the highest plus
// one), so millions of them take a few hundred kilobytes, whatever the size of the table.
class TIdSet {
public:
    // Adds id; false when it was in already.
    bool Insert(int id) {
        uint64_t& word = Word(id);
        const uint64_t bit = uint64_t(1) << (uint32_t(id) % 64);
        const bool fresh = !(word & bit);
        word |= bit;
        return fresh;
    }

    bool Contains(int id) const {
        const auto block = Blocks.find(uint32_t(id) / kBlockIds);
        return block != Blocks.end() && ((*block->second)[uint32_t(id) % kBlockIds / 64] >> (uint32_t(id) % 64) & 1);
    }

private:
    static constexpr uint32_t kBlockIds = 65536;
    using TBlock = std::array<uint64_t, kBlockIds / 64>;

    uint64_t& Word(int id) {
        std::unique_ptr<TBlock>& block = Blocks[uint32_t(id) / kBlockIds];
        if (!block)
            block = std::make_unique<TBlock>(); // zeroed
        return (*block)[uint32_t(id) % kBlockIds / 64];
    }

    std::unordered_map<uint32_t, std::unique_ptr<TBlock>> Blocks;
};
