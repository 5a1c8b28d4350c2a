#include "foundation/kxMatrix3x3.h"

// Rotation by angle about coordinate axis 0 (x), 1 (y) or 2 (z).
static kxMatrix3x3 coordinateAxisRotation(int axis, kxScalar angle)
{
	kxScalar c = kxCos(angle), s = kxSin(angle);
	switch (axis)
	{
		case 0:
			return kxMatrix3x3(1, 0, 0, 0, c, -s, 0, s, c);
		case 1:
			return kxMatrix3x3(c, 0, s, 0, 1, 0, -s, 0, c);
		default:
			return kxMatrix3x3(c, -s, 0, s, c, 0, 0, 0, 1);
	}
}

void kxMatrix3x3::setEulerZYX(kxScalar eulerX, kxScalar eulerY, kxScalar eulerZ)
{
	*this = coordinateAxisRotation(2, eulerZ) * coordinateAxisRotation(1, eulerY) * coordinateAxisRotation(0, eulerX);
}

void kxMatrix3x3::setEulerYPR(kxScalar yaw, kxScalar pitch, kxScalar roll)
{
	*this = coordinateAxisRotation(1, yaw) * coordinateAxisRotation(0, pitch) * coordinateAxisRotation(2, roll);
}

void kxMatrix3x3::getEulerZYX(kxScalar& yaw, kxScalar& pitch, kxScalar& roll, unsigned int solutionNumber) const
{
	// For R = Rz(yaw) Ry(pitch) Rx(roll): m20 = -sin(pitch),
	// (m21, m22) = cos(pitch) (sin roll, cos roll), (m10, m00) = cos(pitch) (sin yaw, cos yaw).
	if (kxFabs(m_el[2].x()) >= kxScalar(1))
	{
		// Gimbal lock: only roll - yaw (pitch = pi/2) or roll + yaw
		// (pitch = -pi/2) is determined; yaw is reported as 0.
		yaw = kxScalar(0);
		if (m_el[2].x() < kxScalar(0))
		{
			pitch = KX_HALF_PI;
			roll = kxAtan2(m_el[0].y(), m_el[0].z());
		}
		else
		{
			pitch = -KX_HALF_PI;
			roll = kxAtan2(-m_el[0].y(), -m_el[0].z());
		}
		return;
	}
	pitch = -kxAsin(m_el[2].x());
	if (solutionNumber == 2)
		pitch = KX_PI - pitch;
	kxScalar c = kxCos(pitch);
	roll = kxAtan2(m_el[2].y() / c, m_el[2].z() / c);
	yaw = kxAtan2(m_el[1].x() / c, m_el[0].x() / c);
}

bool matrixToEulerXYZ(const kxMatrix3x3& m, kxVector3& xyz)
{
	kxScalar e2 = kxGetMatrixElem(m, 2);
	if (e2 < kxScalar(1))
	{
		if (e2 > kxScalar(-1))
		{
			xyz[0] = kxAtan2(-kxGetMatrixElem(m, 5), kxGetMatrixElem(m, 8));
			xyz[1] = kxAsin(e2);
			xyz[2] = kxAtan2(-kxGetMatrixElem(m, 1), kxGetMatrixElem(m, 0));
			return true;
		}
		// Not unique: x - z is determined, z is reported as 0.
		xyz[0] = -kxAtan2(kxGetMatrixElem(m, 3), kxGetMatrixElem(m, 4));
		xyz[1] = -KX_HALF_PI;
		xyz[2] = kxScalar(0);
		return false;
	}
	// Not unique: x + z is determined, z is reported as 0.
	xyz[0] = kxAtan2(kxGetMatrixElem(m, 3), kxGetMatrixElem(m, 4));
	xyz[1] = KX_HALF_PI;
	xyz[2] = kxScalar(0);
	return false;
}
