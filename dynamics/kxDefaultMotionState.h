#ifndef KX_DEFAULT_MOTION_STATE_H
#define KX_DEFAULT_MOTION_STATE_H

// Motion state that keeps the graphics transform of a body whose centre of
// mass sits at m_centerOfMassOffset within the graphics frame:
// graphics = body * offset.

#include "dynamics/kxMotionState.h"

class kxDefaultMotionState : public kxMotionState
{
public:
	KX_DECLARE_ALIGNED_ALLOCATOR()

	kxTransform m_graphicsWorldTrans;
	kxTransform m_centerOfMassOffset;
	kxTransform m_startWorldTrans;
	void* m_userPointer;

	explicit kxDefaultMotionState(const kxTransform& startTrans = kxTransform::getIdentity(),
								  const kxTransform& centerOfMassOffset = kxTransform::getIdentity())
		: m_graphicsWorldTrans(startTrans),
		  m_centerOfMassOffset(centerOfMassOffset),
		  m_startWorldTrans(startTrans),
		  m_userPointer(nullptr)
	{
	}

	// Body transform = inverse(offset) * graphics.
	void getWorldTransform(kxTransform& centerOfMassWorldTrans) const override
	{
		centerOfMassWorldTrans = m_centerOfMassOffset.inverse() * m_graphicsWorldTrans;
	}

	void setWorldTransform(const kxTransform& centerOfMassWorldTrans) override
	{
		m_graphicsWorldTrans = centerOfMassWorldTrans * m_centerOfMassOffset;
	}
};

#endif
