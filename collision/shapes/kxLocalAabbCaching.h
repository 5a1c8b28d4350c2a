#ifndef KX_LOCAL_AABB_CACHING_H
#define KX_LOCAL_AABB_CACHING_H

#include "foundation/kxAabbUtil.h"

// Adds a cached local bounding box to a convex shape class Base (one that
// stores its own scaling and margin). The box is taken from the core
// supports along the six axis directions in one batched query, grown by the
// margin; getAabb then places that box, growing it by the margin once more.
// A subclass calls recalcLocalAabb once its geometry is set.
template <class Base>
class kxLocalAabbCaching : public Base
{
public:
	// Stores the absolute scaling and recomputes the cached box.
	void setLocalScaling(const kxVector3& scaling) override
	{
		Base::setLocalScaling(scaling);
		recalcLocalAabb();
	}

	void getAabb(const kxTransform& t, kxVector3& aabbMin, kxVector3& aabbMax) const override
	{
		kxTransformAabb(m_localAabbMin, m_localAabbMax, this->getMargin(), t, aabbMin, aabbMax);
	}

	void recalcLocalAabb()
	{
		static const kxVector3 directions[6] = {
			kxVector3(kxScalar(1), kxScalar(0), kxScalar(0)),  kxVector3(kxScalar(0), kxScalar(1), kxScalar(0)),
			kxVector3(kxScalar(0), kxScalar(0), kxScalar(1)),  kxVector3(kxScalar(-1), kxScalar(0), kxScalar(0)),
			kxVector3(kxScalar(0), kxScalar(-1), kxScalar(0)), kxVector3(kxScalar(0), kxScalar(0), kxScalar(-1))};
		kxVector3 supporting[6];
		this->batchedUnitVectorGetSupportingVertexWithoutMargin(directions, supporting, 6);
		const kxScalar margin = this->getMargin();
		for (int i = 0; i < 3; i++)
		{
			m_localAabbMax[i] = supporting[i][i] + margin;
			m_localAabbMin[i] = supporting[i + 3][i] - margin;
		}
		m_isLocalAabbValid = true;
	}

	bool isLocalAabbValid() const { return m_isLocalAabbValid; }

protected:
	kxLocalAabbCaching()
		: m_localAabbMin(kxScalar(1), kxScalar(1), kxScalar(1)),
		  m_localAabbMax(kxScalar(-1), kxScalar(-1), kxScalar(-1)),
		  m_isLocalAabbValid(false)
	{
	}

	kxVector3 m_localAabbMin;
	kxVector3 m_localAabbMax;
	bool m_isLocalAabbValid;
};

#endif
