/*
 * Holds two body-fixed pivots together with three solver rows, one per world axis. The solver side
 * first asks for the row count, then has the rows filled from the bodies' current centre-of-mass
 * transforms: Jacobian, error velocity, and optional mixing and impulse limits. Values set through
 * the parameter interface are marked in a flag word, and the row filling reads that word to choose
 * between the joint's own numbers and the ones handed in.
 */
#include "dynamics/kxPoint2PointConstraint.h"

#include "dynamics/kxRigidBody.h"
#include "foundation/kxSerializer.h"
#include "foundation/kxSerializerRecords.h"

kxPoint2PointConstraint::kxPoint2PointConstraint(kxRigidBody& rbA, kxRigidBody& rbB, const kxVector3& pivotInA,
												 const kxVector3& pivotInB)
	: kxTypedConstraint(POINT2POINT_CONSTRAINT_TYPE, rbA, rbB),
	  m_pivotInA(pivotInA),
	  m_pivotInB(pivotInB),
	  m_flags(0),
	  m_erp(kxScalar(0)),
	  m_cfm(kxScalar(0)),
	  m_useSolveConstraintObsolete(false)
{
}

// The world position of the pivot is taken once, here, so the body must already be at its intended
// pose. Moving it later does not move the held point; setPivotB does.
kxPoint2PointConstraint::kxPoint2PointConstraint(kxRigidBody& rbA, const kxVector3& pivotInA)
	: kxTypedConstraint(POINT2POINT_CONSTRAINT_TYPE, rbA),
	  m_pivotInA(pivotInA),
	  m_pivotInB(rbA.getCenterOfMassTransform()(pivotInA)),
	  m_flags(0),
	  m_erp(kxScalar(0)),
	  m_cfm(kxScalar(0)),
	  m_useSolveConstraintObsolete(false)
{
}

void kxPoint2PointConstraint::buildJacobian() { m_appliedImpulse = kxScalar(0); }

void kxPoint2PointConstraint::getInfo1(kxConstraintInfo1* info) { getInfo1NonVirtual(info); }

void kxPoint2PointConstraint::getInfo1NonVirtual(kxConstraintInfo1* info)
{
	if (m_useSolveConstraintObsolete)
	{
		info->m_numConstraintRows = 0;
		info->nub = 0;
	}
	else
	{
		// Must match the three rows getInfo2NonVirtual writes unconditionally.
		info->m_numConstraintRows = 3;
		info->nub = 3;
	}
}

void kxPoint2PointConstraint::getInfo2(kxConstraintInfo2* info)
{
	getInfo2NonVirtual(info, m_rbA.getCenterOfMassTransform(), m_rbB.getCenterOfMassTransform());
}

void kxPoint2PointConstraint::getInfo2NonVirtual(kxConstraintInfo2* info, const kxTransform& body0Trans,
												 const kxTransform& body1Trans)
{
	// Distance in scalars between rows: with a skip of 8, component 1 of row 2 is at index 17.
	const int skip = info->rowskip;

	// Pivot offsets from each centre of mass, in world axes.
	const kxVector3 a1 = body0Trans.getBasis() * getPivotInA();
	const kxVector3 a2 = body1Trans.getBasis() * getPivotInB();

	for (int i = 0; i < 3; i++)
	{
		kxVector3 axis(kxScalar(0), kxScalar(0), kxScalar(0));
		axis[i] = kxScalar(1);
		// Row i constrains the world i-component of pivotB - pivotA: linear
		// Jacobian e_i on A (-e_i on B), angular a1 x e_i on A and a2 x (-e_i) on B.
		const kxVector3 angA = a1.cross(axis);
		// For example, a1 = (0, 1, 0) and the x axis give angA = (0, 0, -1): positive spin about z
		// carries that pivot towards -x.
		const kxVector3 angB = a2.cross(-axis);
		for (int c = 0; c < 3; c++)
		{
			info->m_J1linearAxis[i * skip + c] = axis[c];
			info->m_J1angularAxis[i * skip + c] = angA[c];
			info->m_J2angularAxis[i * skip + c] = angB[c];
		}
	}

	// Error as a velocity: the fraction k of the pivot separation removed per second.
	const kxScalar k = info->fps * ((m_flags & KX_P2P_FLAGS_ERP) ? m_erp : info->erp);
	// Taken B minus A, so a positive error drives A towards B. With fps 60 and an ERP of 0.2, k is
	// 12, and a gap of 0.05 asks for a velocity of 0.6.
	const kxVector3 separation = (a2 + body1Trans.getOrigin()) - (a1 + body0Trans.getOrigin());
	for (int i = 0; i < 3; i++)
	{
		info->m_constraintError[i * skip] = k * separation[i];
		// Without the flag the entry keeps whatever the caller put there.
		if (m_flags & KX_P2P_FLAGS_CFM)
			info->cfm[i * skip] = m_cfm;
	}

	const kxScalar impulseClamp = m_setting.m_impulseClamp;
	// At zero the caller's row limits stay untouched.
	if (impulseClamp > kxScalar(0))
	{
		for (int i = 0; i < 3; i++)
		{
			info->m_lowerLimit[i * skip] = -impulseClamp;
			info->m_upperLimit[i * skip] = impulseClamp;
		}
	}
	info->m_damping = m_setting.m_damping;
}

void kxPoint2PointConstraint::setParam(int num, kxScalar value, int axis)
{
	if (axis != -1)
		return;
	switch (num)
	{
		case ERP:
		case STOP_ERP:
			m_erp = value;
			// The flag, not the value, selects the joint's own ERP, so an explicit 0 still
			// overrides the one in info.
			m_flags |= KX_P2P_FLAGS_ERP;
			break;
		case CFM:
		case STOP_CFM:
			m_cfm = value;
			m_flags |= KX_P2P_FLAGS_CFM;
			break;
		default:
			break;
	}
}

kxScalar kxPoint2PointConstraint::getParam(int num, int axis) const
{
	if (axis == -1)
	{
		switch (num)
		{
			case ERP:
			case STOP_ERP:
				return m_erp;
			case CFM:
			case STOP_CFM:
				return m_cfm;
			default:
				break;
		}
	}
	// Reached for an unsupported parameter or a specific axis; infinity marks that there is no
	// value.
	return KX_INFINITY;
}

int kxPoint2PointConstraint::calculateSerializeBufferSize() const
{
	return int(sizeof(kxPoint2PointConstraintFloatData));
}

const char* kxPoint2PointConstraint::serialize(void* dataBuffer, kxSerializer* serializer) const
{
	// The size is not checked, so the buffer must hold at least calculateSerializeBufferSize()
	// bytes.
	kxPoint2PointConstraintFloatData* p2pData = static_cast<kxPoint2PointConstraintFloatData*>(dataBuffer);
	kxTypedConstraint::serialize(&p2pData->m_typeConstraintData, serializer);
	m_pivotInA.serializeFloat(p2pData->m_pivotInA.m_floats);
	m_pivotInB.serializeFloat(p2pData->m_pivotInB.m_floats);
	return "kxPoint2PointConstraintFloatData";
}
