// Arrays on huge pages: a large one is aligned to 2 MiB, and an array that
// grows from one kind to the other is freed by the path that made it (the
// sanitizer build tells a mismatch).
#include "platform/PagineGrandi.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace sorvi::prova {
namespace {

TEST(PagineGrandi, ArraysKeepTheirValuesAcrossBothKinds) {
    constexpr std::size_t Grande = std::size_t{2} << 20;
    std::vector<std::uint64_t, AllocatorePagineGrandi<std::uint64_t>> v(1000);
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = i * 3;
    v.resize(Grande / sizeof(std::uint64_t) * 2);  // 4 MiB: a large one
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(v.data()) % Grande, 0u);
    for (std::size_t i = 0; i < 1000; ++i) ASSERT_EQ(v[i], i * 3) << i;
    v.back() = 7;
    v.resize(10);
    v.shrink_to_fit();  // back to a small one
    EXPECT_EQ(v[9], 27u);
}

}  // namespace
}  // namespace sorvi::prova
