#ifndef KX_CONTACT_SOLVER_INFO_H
#define KX_CONTACT_SOLVER_INFO_H

// The world's constraint-solver settings. kxContactSolverInfoData is the
// plain field record; kxContactSolverInfo gives it the defaults of a new
// world. Several fields are kept for applications and are not read by the
// sequential-impulse solver (marked "unread").

#include "foundation/kxScalar.h"

// Bits of kxContactSolverInfoData::m_solverMode.
enum kxSolverMode
{
	RANDOMIZE_ORDER = 1,                                 // reshuffle row order every 8th iteration
	USE_WARMSTARTING = 4,                                // contact rows start from last step's impulses
	USE_FRICTION_WARMSTARTING = 8,                       // friction rows too, and their impulses are stored back
	USE_2_FRICTION_DIRECTIONS = 16,                      // two friction rows per contact instead of one
	ENABLE_FRICTION_DIRECTION_CACHING = 32,              // reuse a point's friction directions once set
	DISABLE_VELOCITY_DEPENDENT_FRICTION_DIRECTION = 64,  // friction directions always from the normal's plane space
	SIMD = 256,                                          // selects an equivalent iteration path; same results
	// Contact rows (each with its friction rows) permuted in place at the
	// start of every solve and every third iteration, so that no contact is
	// always solved before its neighbours: a fixed order pushes tall stacks
	// sideways step after step. Cheaper than RANDOMIZE_ORDER, which walks
	// the rows through shuffled index arrays.
	STABLE_ROW_ORDER = 512
};

struct kxContactSolverInfoData
{
	kxScalar m_tau;  // unread
	// Velocity damping factor of joint rows (a joint may replace it for its own rows).
	kxScalar m_damping;
	kxScalar m_friction;  // unread
	// Current step length (s), set every sub-step by the world.
	kxScalar m_timeStep;
	kxScalar m_restitution;  // unread
	int m_numIterations;
	kxScalar m_maxErrorReduction;  // unread
	kxScalar m_sor;                // unread
	// Fraction of the position error corrected per step, for contacts and joints.
	kxScalar m_erp;
	kxScalar m_erp2;  // unread
	// Constraint-force mixing given to each joint's first row.
	kxScalar m_globalCfm;
	// Non-zero: penetration deeper than the threshold is corrected through
	// separate position-correction velocities, not through the velocity rows.
	int m_splitImpulse;
	// Contact distance (m, negative = penetration) below which split
	// correction takes over.
	kxScalar m_splitImpulsePenetrationThreshold;
	// Added to every contact distance (m).
	kxScalar m_linearSlop;
	// Scale of last step's impulses when warm starting.
	kxScalar m_warmstartingFactor;
	int m_solverMode;
	// Contact points refreshed more often than this get no restitution.
	int m_restingContactRestitutionThreshold;
	// Islands are gathered into one solver call until the call holds more
	// manifolds and joints than this; 1 or less solves island by island.
	int m_minimumSolverBatchSize;
};

struct kxContactSolverInfo : public kxContactSolverInfoData
{
	kxContactSolverInfo()
	{
		m_tau = kxScalar(0.6);
		m_damping = kxScalar(1.0);
		m_friction = kxScalar(0.3);
		m_timeStep = kxScalar(1) / kxScalar(60);
		m_restitution = kxScalar(0);
		m_numIterations = 10;
		m_maxErrorReduction = kxScalar(20);
		m_sor = kxScalar(1.0);
		m_erp = kxScalar(0.2);
		m_erp2 = kxScalar(0.1);
		m_globalCfm = kxScalar(0);
		m_splitImpulse = 0;
		m_splitImpulsePenetrationThreshold = kxScalar(-0.02);
		m_linearSlop = kxScalar(0);
		m_warmstartingFactor = kxScalar(0.85);
		m_solverMode = USE_WARMSTARTING | SIMD;
		m_restingContactRestitutionThreshold = 2;
		m_minimumSolverBatchSize = 128;
	}
};

#endif
