// The lane work of lanes_agreement_test.cpp built with the plain form of the lanes, for it to compare.
#define KYREL_PLAIN_LANES 1
#define KYREL_LANES_WORK_ONLY 1
// The very source of the vector form, so that both forms run the same lane work.
#include "foundation/lanes_agreement_test.cpp"  // NOLINT(bugprone-suspicious-include)
