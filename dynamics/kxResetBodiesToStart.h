#ifndef KX_RESET_BODIES_TO_START_H
#define KX_RESET_BODIES_TO_START_H

class kxDynamicsWorld;

// Puts a world back to where its bodies started, without removing anything:
// zeroes the narrowphase and CCD counters, re-enables every joint, moves each
// body with a kxDefaultMotionState back to its start transform (awake, velocities
// zeroed unless static), drops every cached pair with its algorithm, and resets
// the broadphase pool and the constraint solver. A null world only zeroes the
// counters. Shared by the demo framework and the headless scene host so both
// restart a scene identically.
void kxResetBodiesToStart(kxDynamicsWorld* world);

#endif
