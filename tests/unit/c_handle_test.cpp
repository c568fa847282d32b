/*
 * Checks that CHandle chooses what to pass from the release function's parameter type: the handle
 * itself for void*, the handle's address for Thing**. Each release function raises its own counter
 * in Thing, so a test sees which call was made and how often.
 */
#include "common/c_handle.h"

#include <gtest/gtest.h>

namespace {

// Release functions of both shapes, recording what they were handed.
struct Thing {
    int released_by_value = 0;
    int released_by_address = 0;
};

void release_any(void* pointer) noexcept // gpointer-style: takes any pointer
{
    ++static_cast<Thing*>(pointer)->released_by_value;
}

void release_through_address(Thing** slot)
{
    ++(*slot)->released_by_address;
    *slot = nullptr;
}

TEST(CHandle, AReleaseFunctionTakingAnyPointerGetsTheHandleItself)
{
    Thing thing;
    {
        // The inner scope ends the handle before the counters are read, as the release comes with
        // its destruction.
        const talvero::CHandle<Thing, &release_any> handle(&thing);
    }
    EXPECT_EQ(thing.released_by_value, 1) << "a void* parameter must not receive the handle's address";
    EXPECT_EQ(thing.released_by_address, 0);
}

TEST(CHandle, AReleaseFunctionTakingTheAddressGetsTheAddress)
{
    Thing thing;
    {
        const talvero::CHandle<Thing, &release_through_address> handle(&thing);
    }
    EXPECT_EQ(thing.released_by_address, 1);
    EXPECT_EQ(thing.released_by_value, 0);
}

} // namespace
