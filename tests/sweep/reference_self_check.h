// The reference's own number conversions against the compiler's, before
// anything is judged by them.
#ifndef ZEK_TESTS_SWEEP_REFERENCE_SELF_CHECK_H
#define ZEK_TESTS_SWEEP_REFERENCE_SELF_CHECK_H

// False, with the difference on stderr, when a conversion disagrees.
bool ReferenceSelfCheck();

// False, with the difference on stderr, when the steps the reference records
// for a few calls (what zek-sim explains) are not the ones listed.
bool ReferenceStepsCheck();

#endif
