// The values the plug-in last took, as the host's thread and another thread take them. The interleavings
// that matter are played in order on one thread: another thread's take reads the parameter through a
// callback, which lets a host take fall between its check and its exchange.
#include "platform/iplug/TakenValues.h"

#include <gtest/gtest.h>

namespace
{
using iplug::TakenValues;

TEST(TakenValues, AHostValueIsJudgedAgainstTheValueTakenBefore)
{
  TakenValues taken(2);
  taken.Take(0, [] { return -6.0; });
  EXPECT_TRUE(taken.TakeHostValue(0, -6.0));
  taken.HostValueStored();
  EXPECT_FALSE(taken.TakeHostValue(0, 2.0));
  taken.HostValueStored();
  EXPECT_EQ(taken.Get(0), 2.0);
  EXPECT_FALSE(taken.TakeHostValue(1, 0.0)) << "a parameter no one took";
  taken.HostValueStored();
  // Outside the parameters nothing is taken or judged the same.
  taken.Take(2, [] { return 1.0; });
  EXPECT_FALSE(taken.TakeHostValue(-1, 0.0));
  taken.HostValueStored();
  EXPECT_EQ(taken.Get(2), 0.0);
}

// Another thread's take while the host's value of the same parameter is on its way gives way to it: the
// parameter it reads may still hold the value before the host's, which would make the host's next value
// look like one sent again.
TEST(TakenValues, AnotherThreadsTakeGivesWayToAHostValueOnItsWay)
{
  struct Case
  {
    const char* what;
    bool hostTakesBeforeTheCheck;
  };
  for (const Case c : {Case{"the host's take under way at the check", true},
                       Case{"the host's take between the check and the exchange", false}})
  {
    SCOPED_TRACE(c.what);
    TakenValues taken(1);
    taken.Take(0, [] { return -40.0; });
    if (c.hostTakesBeforeTheCheck)
    {
      EXPECT_FALSE(taken.TakeHostValue(0, -20.0));
      taken.Take(0, [] { return -40.0; }); // read before the host's value was stored
      taken.HostValueStored();
    }
    else
    {
      taken.Take(0,
                 [&]
                 {
                   EXPECT_FALSE(taken.TakeHostValue(0, -20.0));
                   taken.HostValueStored();
                   return -40.0;
                 });
    }
    EXPECT_EQ(taken.Get(0), -20.0);
    EXPECT_FALSE(taken.TakeHostValue(0, -40.0)) << "the host's next value is a change";
    taken.HostValueStored();
  }

  // Once the host's value is stored, another thread's take counts again.
  TakenValues taken(1);
  EXPECT_FALSE(taken.TakeHostValue(0, -20.0));
  taken.HostValueStored();
  taken.Take(0, [] { return -30.0; });
  EXPECT_EQ(taken.Get(0), -30.0);
}

} // namespace
