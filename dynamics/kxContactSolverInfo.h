#ifndef KX_CONTACT_SOLVER_INFO_H
#define KX_CONTACT_SOLVER_INFO_H

// The world's constraint-solver settings, with the defaults of a new world.

#include "foundation/kxScalar.h"

// Bits of kxContactSolverInfo::m_solverMode.
enum kxSolverMode
{
	RANDOMIZE_ORDER = 1,
	USE_WARMSTARTING = 4,
	USE_FRICTION_WARMSTARTING = 8,
	USE_2_FRICTION_DIRECTIONS = 16,
	ENABLE_FRICTION_DIRECTION_CACHING = 32,
	DISABLE_VELOCITY_DEPENDENT_FRICTION_DIRECTION = 64,
	SIMD = 256
};

struct kxContactSolverInfo
{
	kxScalar m_tau;
	// Velocity damping factor of joint rows.
	kxScalar m_damping;
	kxScalar m_friction;
	// Current step length (s), set every step.
	kxScalar m_timeStep;
	kxScalar m_restitution;
	int m_numIterations;
	kxScalar m_maxErrorReduction;
	kxScalar m_sor;
	// Fraction of the position error corrected per step, for contacts and joints.
	kxScalar m_erp;
	kxScalar m_erp2;
	// Constraint-force mixing given to each joint's first row.
	kxScalar m_globalCfm;
	int m_splitImpulse;
	kxScalar m_splitImpulsePenetrationThreshold;
	kxScalar m_linearSlop;
	kxScalar m_warmstartingFactor;
	int m_solverMode;
	int m_restingContactRestitutionThreshold;
	int m_minimumSolverBatchSize;

	kxContactSolverInfo()
		: m_tau(kxScalar(0.6)),
		  m_damping(kxScalar(1.0)),
		  m_friction(kxScalar(0.3)),
		  m_timeStep(kxScalar(1) / kxScalar(60)),
		  m_restitution(kxScalar(0)),
		  m_numIterations(10),
		  m_maxErrorReduction(kxScalar(20)),
		  m_sor(kxScalar(1.0)),
		  m_erp(kxScalar(0.2)),
		  m_erp2(kxScalar(0.1)),
		  m_globalCfm(kxScalar(0)),
		  m_splitImpulse(0),
		  m_splitImpulsePenetrationThreshold(kxScalar(-0.02)),
		  m_linearSlop(kxScalar(0)),
		  m_warmstartingFactor(kxScalar(0.85)),
		  m_solverMode(USE_WARMSTARTING | SIMD),
		  m_restingContactRestitutionThreshold(2),
		  m_minimumSolverBatchSize(128)
	{
	}
};

#endif
