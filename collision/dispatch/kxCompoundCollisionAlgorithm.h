#ifndef KX_COMPOUND_COLLISION_ALGORITHM_H
#define KX_COMPOUND_COLLISION_ALGORITHM_H

#include "foundation/kxAlignedObjectArray.h"
#include "collision/dispatch/kxActivatingCollisionAlgorithm.h"
#include "collision/dispatch/kxCollisionAlgorithmCreateFunc.h"
#include "collision/broadphase/kxDbvt.h"

class kxCollisionShape;
class kxManifoldResult;

// Pair algorithm of a compound shape against any other object: every child
// whose box (world frame) overlaps the other object's box collides through
// its own child algorithm, chosen by the dispatcher. Contacts are reported
// with part id -1 and the child index on the compound's side of the result.
// With the compound's box tree, child algorithms exist only while the child's
// box overlaps the other object; without it they are built for every child up
// front. A change of the compound's update revision rebuilds them all.
class kxCompoundCollisionAlgorithm : public kxActivatingCollisionAlgorithm
{
	kxAlignedObjectArray<kxCollisionAlgorithm*> m_childCollisionAlgorithms;  // one slot per child, null = none
	bool m_isSwapped;                        // true when body 1 of the pair is the compound
	kxPersistentManifold* m_sharedManifold;  // from the construction info; usually null
	int m_compoundShapeRevision;             // the shape's update revision the child algorithms were built for

	void removeChildAlgorithms();
	void preallocateChildAlgorithms(const kxCollisionObjectWrapper* body0Wrap,
									const kxCollisionObjectWrapper* body1Wrap);

public:
	kxCompoundCollisionAlgorithm(const kxCollisionAlgorithmConstructionInfo& ci,
								 const kxCollisionObjectWrapper* body0Wrap, const kxCollisionObjectWrapper* body1Wrap,
								 bool isSwapped);
	~kxCompoundCollisionAlgorithm() override;

	void processCollision(const kxCollisionObjectWrapper* body0Wrap, const kxCollisionObjectWrapper* body1Wrap,
						  const kxDispatcherInfo& dispatchInfo, kxManifoldResult* resultOut) override;
	// Smallest time of impact of the children that currently have an algorithm.
	kxScalar calculateTimeOfImpact(kxCollisionObject* body0, kxCollisionObject* body1,
								   const kxDispatcherInfo& dispatchInfo, kxManifoldResult* resultOut) override;
	void getAllContactManifolds(kxManifoldArray& manifoldArray) override;

	// Child algorithm i, or null (inspection).
	const kxCollisionAlgorithm* getChildAlgorithm(int index) const { return m_childCollisionAlgorithms[index]; }
	int getNumChildAlgorithmSlots() const { return m_childCollisionAlgorithms.size(); }

	struct CreateFunc : public kxCollisionAlgorithmCreateFunc
	{
		kxCollisionAlgorithm* CreateCollisionAlgorithm(kxCollisionAlgorithmConstructionInfo& ci,
													   const kxCollisionObjectWrapper* body0Wrap,
													   const kxCollisionObjectWrapper* body1Wrap) override;
	};

	// Body 1 is the compound.
	struct SwappedCreateFunc : public kxCollisionAlgorithmCreateFunc
	{
		kxCollisionAlgorithm* CreateCollisionAlgorithm(kxCollisionAlgorithmConstructionInfo& ci,
													   const kxCollisionObjectWrapper* body0Wrap,
													   const kxCollisionObjectWrapper* body1Wrap) override;
	};
};

// Visits the compound children that the box tree finds near the other
// object and collides each one through its child algorithm slot.
struct kxCompoundLeafCallback : public kxDbvt::ICollide
{
	const kxCollisionObjectWrapper* m_compoundColObjWrap;
	const kxCollisionObjectWrapper* m_otherObjWrap;
	kxDispatcher* m_dispatcher;
	const kxDispatcherInfo& m_dispatchInfo;
	kxManifoldResult* m_resultOut;
	kxCollisionAlgorithm** m_childCollisionAlgorithms;
	kxPersistentManifold* m_sharedManifold;

	kxCompoundLeafCallback(const kxCollisionObjectWrapper* compoundObjWrap,
						   const kxCollisionObjectWrapper* otherObjWrap, kxDispatcher* dispatcher,
						   const kxDispatcherInfo& dispatchInfo, kxManifoldResult* resultOut,
						   kxCollisionAlgorithm** childCollisionAlgorithms, kxPersistentManifold* sharedManifold)
		: m_compoundColObjWrap(compoundObjWrap),
		  m_otherObjWrap(otherObjWrap),
		  m_dispatcher(dispatcher),
		  m_dispatchInfo(dispatchInfo),
		  m_resultOut(resultOut),
		  m_childCollisionAlgorithms(childCollisionAlgorithms),
		  m_sharedManifold(sharedManifold)
	{
	}

	// Collides child index (shape childShape) if its world box overlaps the other object's.
	void collideChild(const kxCollisionShape* childShape, int index);
	void Process(const kxDbvtNode* leaf) override;
};

#endif
