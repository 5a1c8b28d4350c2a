#ifndef KX_GENERIC_6DOF_CONSTRAINT_H
#define KX_GENERIC_6DOF_CONSTRAINT_H

// Joint between one frame fixed in each body that limits the six relative
// coordinates: three translations of frame B's origin along frame A's axes
// and three Euler angles (X, Y, Z) of frame B relative to frame A. Each
// coordinate is free (lower > upper), locked (lower == upper) or limited to a
// range, and may carry a motor. Only coordinates at a limit or motorised
// produce solver rows.
//
// Coordinate numbers used by setLimit, isLimited, setParam and getParam:
// 0-2 translations, 3-5 angles.

#include "dynamics/kxRotationalLimitMotor.h"
#include "dynamics/kxTranslationalLimitMotor.h"
#include "dynamics/kxTypedConstraint.h"
#include "foundation/kxTransform.h"
#include "foundation/kxVector3.h"

class kxIDebugDraw;

// Per-coordinate parameter bits of kxGeneric6DofConstraint::m_flags; the bits
// of coordinate k sit at shift k * KX_6DOF_FLAGS_AXIS_SHIFT.
enum kx6DofFlags
{
	CFM_NORM = 1,  // own normal CFM set
	CFM_STOP = 2,  // own stop CFM set
	ERP_STOP = 4   // own stop ERP set
};
constexpr int KX_6DOF_FLAGS_AXIS_SHIFT = 3;

class kxGeneric6DofConstraint : public kxTypedConstraint
{
protected:
	// The joint frame in each body's local space.
	kxTransform m_frameInA;
	kxTransform m_frameInB;
	kxTranslationalLimitMotor m_linearLimits;
	kxRotationalLimitMotor m_angularLimits[3];
	kxScalar m_timeStep;
	// World frames: body transform * joint frame.
	kxTransform m_calculatedTransformA;
	kxTransform m_calculatedTransformB;
	// Euler angles of frame B relative to frame A.
	kxVector3 m_calculatedAxisAngleDiff;
	// World axes of the three angular rows.
	kxVector3 m_calculatedAxis[3];
	// Frame B's origin relative to frame A, in frame A's axes.
	kxVector3 m_calculatedLinearDiff;
	// Share of a linear row's lever arm taken by each body: the other body's
	// inverse mass over the sum.
	kxScalar m_factA;
	kxScalar m_factB;
	bool m_hasStaticBody;
	kxVector3 m_AnchorPos;
	bool m_useLinearReferenceFrameA;
	bool m_useOffsetForConstraintFrame;
	int m_flags;

	// Fills one row for one coordinate at row index 'row'; returns 1 when a
	// row was written, 0 when the coordinate is neither at a limit nor driven.
	int get_limit_motor_info2(kxRotationalLimitMotor* limot, const kxTransform& transA, const kxTransform& transB,
							  const kxVector3& linVelA, const kxVector3& linVelB, const kxVector3& angVelA,
							  const kxVector3& angVelB, kxConstraintInfo2* info, int row, const kxVector3& axis,
							  bool rotational, bool rotAllowed = false);
	// Row filling for the angular / linear coordinates from row rowOffset on;
	// worldCfm stands in for values the application did not set. Return the
	// next free row.
	int setAngularLimits(kxConstraintInfo2* info, int rowOffset, kxScalar worldCfm, const kxTransform& transA,
						 const kxTransform& transB, const kxVector3& linVelA, const kxVector3& linVelB,
						 const kxVector3& angVelA, const kxVector3& angVelB);
	int setLinearLimits(kxConstraintInfo2* info, int rowOffset, kxScalar worldCfm, const kxTransform& transA,
						const kxTransform& transB, const kxVector3& linVelA, const kxVector3& linVelB,
						const kxVector3& angVelA, const kxVector3& angVelB);
	void calculateLinearInfo();
	void calculateAngleInfo();

public:
	KX_DECLARE_ALIGNED_ALLOCATOR()

	// True makes the joint report no rows.
	bool m_useSolveConstraintObsolete;

	kxGeneric6DofConstraint(kxRigidBody& rbA, kxRigidBody& rbB, const kxTransform& frameInA,
							const kxTransform& frameInB, bool useLinearReferenceFrameA);
	// One body: body A is the fixed body and frame A starts at frame B's world pose.
	kxGeneric6DofConstraint(kxRigidBody& rbB, const kxTransform& frameInB, bool useLinearReferenceFrameB);

	void buildJacobian() override;
	void getInfo1(kxConstraintInfo1* info) override;
	void getInfo2(kxConstraintInfo2* info) override;
	// Coordinates 0-5: STOP_ERP, CFM and STOP_CFM set the coordinate's own
	// values; ERP and other axes are ignored.
	void setParam(int num, kxScalar value, int axis = -1) override;
	kxScalar getParam(int num, int axis = -1) const override;
	int calculateSerializeBufferSize() const override;
	const char* serialize(void* dataBuffer, kxSerializer* serializer) const override;
	// Point between the two frame origins weighted by the inverse masses.
	virtual void calcAnchorPos();

	// Refreshes the world frames, the linear and angular coordinates and the
	// translational limit state from the given (or the bodies' current) poses.
	void calculateTransforms(const kxTransform& transA, const kxTransform& transB);
	void calculateTransforms();
	// Refreshes the limit state of angular coordinate axisIndex; true when it needs a row.
	bool testAngularLimitMotor(int axisIndex);
	void updateRHS(kxScalar timeStep) { (void)timeStep; }

	void setLinearLowerLimit(const kxVector3& linearLower) { m_linearLimits.m_lowerLimit = linearLower; }
	void setLinearUpperLimit(const kxVector3& linearUpper) { m_linearLimits.m_upperLimit = linearUpper; }
	void getLinearLowerLimit(kxVector3& linearLower) const { linearLower = m_linearLimits.m_lowerLimit; }
	void getLinearUpperLimit(kxVector3& linearUpper) const { linearUpper = m_linearLimits.m_upperLimit; }
	// Angles (radians) are normalised into (-pi, pi].
	void setAngularLowerLimit(const kxVector3& angularLower);
	void setAngularUpperLimit(const kxVector3& angularUpper);
	void setLimit(int axis, kxScalar lo, kxScalar hi);
	bool isLimited(int limitIndex) const;
	kxRotationalLimitMotor* getRotationalLimitMotor(int index) { return &m_angularLimits[index]; }
	kxTranslationalLimitMotor* getTranslationalLimitMotor() { return &m_linearLimits; }

	void setFrames(const kxTransform& frameA, const kxTransform& frameB);
	const kxTransform& getFrameOffsetA() const { return m_frameInA; }
	const kxTransform& getFrameOffsetB() const { return m_frameInB; }
	kxTransform& getFrameOffsetA() { return m_frameInA; }
	kxTransform& getFrameOffsetB() { return m_frameInB; }
	const kxTransform& getCalculatedTransformA() const { return m_calculatedTransformA; }
	const kxTransform& getCalculatedTransformB() const { return m_calculatedTransformB; }

	// World axis of angular row i, the Euler angle i and the linear coordinate i
	// as of the last calculateTransforms.
	kxVector3 getAxis(int axisIndex) const { return m_calculatedAxis[axisIndex]; }
	kxScalar getAngle(int axisIndex) const { return m_calculatedAxisAngleDiff[axisIndex]; }
	kxScalar getRelativePivotPosition(int axisIndex) const { return m_calculatedLinearDiff[axisIndex]; }

	const kxVector3& getAnchorPos() const { return m_AnchorPos; }
	bool getUseFrameOffset() const { return m_useOffsetForConstraintFrame; }
	void setUseFrameOffset(bool frameOffsetOnOff) { m_useOffsetForConstraintFrame = frameOffsetOnOff; }

	// Draws the two frames (DRAW_CONSTRAINTS) and the angular and linear
	// limits (DRAW_CONSTRAINT_LIMITS), sized by the joint's debug draw size.
	void debugDraw(kxIDebugDraw* debugDrawer) const;
};

#endif
