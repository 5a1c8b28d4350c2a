/*
 * Reduces the points reported to it to the one with the smallest distance; m_hasResult must be
 * checked before the vectors are read, as the constructor gives them no value.
 */
#ifndef KX_POINT_COLLECTOR_H
#define KX_POINT_COLLECTOR_H

#include "collision/narrowphase/kxDiscreteCollisionDetectorInterface.h"

// Result sink that keeps the deepest (smallest-distance) point reported.
struct kxPointCollector : public kxDiscreteCollisionDetectorInterface::Result
{
	kxVector3 m_normalOnBInWorld;
	kxVector3 m_pointInWorld;
	kxScalar m_distance;  // negative means penetration
	bool m_hasResult;

	kxPointCollector() : m_distance(KX_LARGE_FLOAT), m_hasResult(false) {}

	void setShapeIdentifiersA(int, int) override {}
	void setShapeIdentifiersB(int, int) override {}

	void addContactPoint(const kxVector3& normalOnBInWorld, const kxVector3& pointInWorld, kxScalar depth) override
	{
		// Strict, so the first of equally deep points stays and a NaN depth is ignored.
		if (depth < m_distance)
		{
			m_hasResult = true;
			m_normalOnBInWorld = normalOnBInWorld;
			m_pointInWorld = pointInWorld;
			m_distance = depth;
		}
	}
};

#endif
