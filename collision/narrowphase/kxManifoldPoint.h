#ifndef KX_MANIFOLD_POINT_H
#define KX_MANIFOLD_POINT_H

#include "foundation/kxScalar.h"
#include "foundation/kxVector3.h"

// One cached contact between bodies A (the manifold's body 0) and B (body 1).
// The local points are in each body's object frame so that the manifold can
// recompute the world positions when the bodies move; the normal points from
// B towards A and the distance is negative while the bodies penetrate.
class kxManifoldPoint
{
public:
	kxManifoldPoint()
		: m_distance1(kxScalar(0)),
		  m_combinedFriction(kxScalar(0)),
		  m_combinedRestitution(kxScalar(0)),
		  m_partId0(-1),
		  m_partId1(-1),
		  m_index0(-1),
		  m_index1(-1),
		  m_userPersistentData(nullptr),
		  m_appliedImpulse(kxScalar(0)),
		  m_lateralFrictionInitialized(false),
		  m_appliedImpulseLateral1(kxScalar(0)),
		  m_appliedImpulseLateral2(kxScalar(0)),
		  m_contactMotion1(kxScalar(0)),
		  m_contactMotion2(kxScalar(0)),
		  m_contactCFM1(kxScalar(0)),
		  m_contactCFM2(kxScalar(0)),
		  m_lifeTime(0)
	{
	}

	// A fresh contact; the caller assigns the two world positions.
	kxManifoldPoint(const kxVector3& pointA, const kxVector3& pointB, const kxVector3& normal, kxScalar distance)
		: m_localPointA(pointA),
		  m_localPointB(pointB),
		  m_normalWorldOnB(normal),
		  m_distance1(distance),
		  m_combinedFriction(kxScalar(0)),
		  m_combinedRestitution(kxScalar(0)),
		  m_partId0(0),
		  m_partId1(0),
		  m_index0(0),
		  m_index1(0),
		  m_userPersistentData(nullptr),
		  m_appliedImpulse(kxScalar(0)),
		  m_lateralFrictionInitialized(false),
		  m_appliedImpulseLateral1(kxScalar(0)),
		  m_appliedImpulseLateral2(kxScalar(0)),
		  m_contactMotion1(kxScalar(0)),
		  m_contactMotion2(kxScalar(0)),
		  m_contactCFM1(kxScalar(0)),
		  m_contactCFM2(kxScalar(0)),
		  m_lifeTime(0)
	{
	}

	kxVector3 m_localPointA;       // on A, in A's object frame
	kxVector3 m_localPointB;       // on B, in B's object frame
	kxVector3 m_positionWorldOnB;  // as reported, or as recomputed by a refresh
	kxVector3 m_positionWorldOnA;
	kxVector3 m_normalWorldOnB;  // unit, world frame, from B towards A
	kxScalar m_distance1;        // signed separation along the normal
	kxScalar m_combinedFriction;
	kxScalar m_combinedRestitution;
	int m_partId0, m_partId1;    // mesh part on each side, -1 when none
	int m_index0, m_index1;      // triangle or child index on each side
	void* m_userPersistentData;  // released through the contact-destroyed callback
	kxScalar m_appliedImpulse;   // normal impulse of the last solve (warm start)
	bool m_lateralFrictionInitialized;
	kxScalar m_appliedImpulseLateral1;
	kxScalar m_appliedImpulseLateral2;
	kxScalar m_contactMotion1;  // desired relative motion along the friction directions
	kxScalar m_contactMotion2;
	kxScalar m_contactCFM1;  // constraint-force mixing of the friction rows
	kxScalar m_contactCFM2;
	int m_lifeTime;  // refreshes survived
	kxVector3 m_lateralFrictionDir1;
	kxVector3 m_lateralFrictionDir2;

	kxScalar getDistance() const { return m_distance1; }
	void setDistance(kxScalar dist) { m_distance1 = dist; }
	int getLifeTime() const { return m_lifeTime; }
	const kxVector3& getPositionWorldOnA() const { return m_positionWorldOnA; }
	const kxVector3& getPositionWorldOnB() const { return m_positionWorldOnB; }
	kxScalar getAppliedImpulse() const { return m_appliedImpulse; }
};

#endif
