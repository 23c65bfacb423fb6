#pragma once

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "model.h"

namespace tarnwick {

// Parent and child links of one snapshot's processes, built once so that every tree walk is
// linear in the number of processes. Refers into the snapshot, which must outlive it.
//
// Walks are safe on any table, even one read while processes came and went: a process that
// names itself as its parent is nobody's child, and since every process has at most one parent
// link, the only way a walk down the links can come back is to its own starting point, which
// is never entered twice.
class ProcessIndex {
public:
    explicit ProcessIndex(const std::vector<ProcInfo>& processes);

    const std::vector<ProcInfo>& processes() const { return *processes_; }
    // The running process with this pid (the first one listed, should a pid repeat).
    const ProcInfo* find(std::int32_t pid) const;
    // The running parent of a process, if any.
    const ProcInfo* parent(const ProcInfo& p) const {
        return p.ppid == p.pid ? nullptr : find(p.ppid);
    }

    // The root and, breadth-first, its descendants (children in inventory order). A child for
    // which `keep` says false is left out together with everything below it.
    template <class Keep>
    std::vector<const ProcInfo*> tree(const ProcInfo& root, Keep&& keep) const {
        std::vector<const ProcInfo*> out{&root};
        const std::uint32_t root_index = index_of(root);
        for (std::size_t k = 0; k < out.size(); ++k) {
            for (auto c = first_child_[index_of(*out[k])]; c != k_none; c = next_sibling_[c]) {
                const ProcInfo& child = (*processes_)[c];
                if (c != root_index && keep(child)) out.push_back(&child);
            }
        }
        return out;
    }

    // The pid, its parent, grandparent and so on while the pid is at least 2; the walk ends
    // after the first pid that is not running.
    std::unordered_set<std::int32_t> ancestry(std::int32_t pid) const;

private:
    static constexpr std::uint32_t k_none = UINT32_MAX;
    std::uint32_t index_of(const ProcInfo& p) const {
        return static_cast<std::uint32_t>(&p - processes_->data());
    }

    const std::vector<ProcInfo>* processes_;
    std::unordered_map<std::int32_t, std::uint32_t> by_pid_;
    std::vector<std::uint32_t> first_child_;
    std::vector<std::uint32_t> next_sibling_;
};

}  // namespace tarnwick
