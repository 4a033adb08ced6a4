// Two stages run overlapped: each sees its samples in order, and the step between them sees
// each group after the first stage and before the second.

#include "dsp/chain/OverlappedStages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace halcyon::dsp;

namespace
{
/** One call, as the stages and the step between them see it. */
struct Call
{
    char who; // 'a' first, 'b' between, 'c' second
    int from, to; // the sample (to = from + 1), or the group
};

std::vector<Call> callsFor (int count, int& nesting)
{
    std::vector<Call> calls;
    const auto stage = [&] (char who)
    {
        return [&calls, &nesting, who] (auto&& then)
        {
            ++nesting; // the stage's state is out while its step runs
            then ([&calls, who] (int n)
                  { calls.push_back ({ who, n, n + 1 }); });
            --nesting;
        };
    };
    runOverlapped (
        count, stage ('a'), [&] (int from, int to)
        { calls.push_back ({ 'b', from, to }); },
        stage ('c'));
    return calls;
}
} // namespace

TEST (OverlappedStages, EachStageSeesItsSamplesInOrderAndEachGroupBetweenThem)
{
    for (const int count : { 0, 1, overlapGroup - 1, overlapGroup, overlapGroup + 1, 2 * overlapGroup + 3, 128 })
    {
        SCOPED_TRACE ("count " + std::to_string (count));
        int nesting = 0;
        const auto calls = callsFor (count, nesting);
        EXPECT_EQ (nesting, 0);

        // index of each event: a's and c's samples, and b's groups by their first sample
        std::vector<int> firstAt (count, -1), secondAt (count, -1), groupAt (count, -1);
        int nextFirst = 0, nextSecond = 0, covered = 0;
        for (int i = 0; i < (int) calls.size(); ++i)
        {
            const auto& c = calls[(size_t) i];
            if (c.who == 'a')
            {
                ASSERT_EQ (c.from, nextFirst++);
                firstAt[(size_t) c.from] = i;
            }
            else if (c.who == 'c')
            {
                ASSERT_EQ (c.from, nextSecond++);
                secondAt[(size_t) c.from] = i;
            }
            else
            {
                ASSERT_EQ (c.from, covered);
                ASSERT_GT (c.to, c.from);
                ASSERT_LE (c.to - c.from, overlapGroup);
                for (int n = c.from; n < c.to; ++n)
                    groupAt[(size_t) n] = i;
                covered = c.to;
            }
        }
        EXPECT_EQ (nextFirst, count);
        EXPECT_EQ (nextSecond, count);
        EXPECT_EQ (covered, count);
        for (int n = 0; n < count; ++n)
        {
            EXPECT_LT (firstAt[(size_t) n], groupAt[(size_t) n]) << "sample " << n;
            EXPECT_LT (groupAt[(size_t) n], secondAt[(size_t) n]) << "sample " << n;
        }

        // the point of it: past the first group, the two stages' steps alternate
        if (count > 2 * overlapGroup)
            EXPECT_EQ (calls[(size_t) firstAt[(size_t) overlapGroup] + 1].who, 'c');
    }
}
