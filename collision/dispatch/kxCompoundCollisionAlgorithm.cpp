/*
 * Collides a compound shape with one other object by giving each child slot its own child
 * algorithm, obtained from the dispatcher. A processing pass first rebuilds the slots if the
 * compound's revision changed, then refreshes cached contacts, collides candidate children, and
 * last frees the algorithms of children whose boxes have separated. Candidates come from the
 * compound's box tree when it has one, otherwise from a plain loop, and both routes end in the
 * same per-child step. Slot i always belongs to child i, and a null slot means no algorithm exists
 * for that child now.
 */
#include "collision/dispatch/kxCompoundCollisionAlgorithm.h"

#include <new>

#include "foundation/kxAabbUtil.h"
#include "foundation/kxIDebugDraw.h"
#include "collision/dispatch/kxCollisionObject.h"
#include "collision/shapes/kxCompoundShape.h"
#include "collision/dispatch/kxDispatcher.h"
#include "collision/dispatch/kxManifoldResult.h"

namespace
{
// Red marks a leaf the tree reported, drawn before the world box test. White marks a child and the
// other object after the child's algorithm ran, so red without white means the child was rejected
// or got no algorithm.
const kxVector3 kLeafBoxColor(kxScalar(1), kxScalar(0), kxScalar(0));
const kxVector3 kChildBoxColor(kxScalar(1), kxScalar(1), kxScalar(1));

// The drawer may be null, so it is tested before its mode is read.
bool drawsBoxes(const kxDispatcherInfo& dispatchInfo)
{
	return dispatchInfo.m_debugDraw && (dispatchInfo.m_debugDraw->getDebugMode() & kxIDebugDraw::DRAW_AABB);
}

// The cast is unchecked: the wrap must hold a compound. Callers pass the side picked by
// m_isSwapped.
const kxCompoundShape* compoundOf(const kxCollisionObjectWrapper* wrap)
{
	return static_cast<const kxCompoundShape*>(wrap->getCollisionShape());
}

// A compound algorithm in the dispatcher's algorithm memory; null when that is exhausted.
kxCollisionAlgorithm* newCompoundAlgorithm(const kxCollisionAlgorithmConstructionInfo& ci,
										   const kxCollisionObjectWrapper* body0Wrap,
										   const kxCollisionObjectWrapper* body1Wrap, bool isSwapped)
{
	void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(kxCompoundCollisionAlgorithm));
	if (!mem)
		return nullptr;
	// Built in place in dispatcher memory, so it must be ended by an explicit destructor call
	// followed by freeCollisionAlgorithm, as done for the children below, and not by delete.
	return new (mem) kxCompoundCollisionAlgorithm(ci, body0Wrap, body1Wrap, isSwapped);
}
}  // namespace

kxCompoundCollisionAlgorithm::kxCompoundCollisionAlgorithm(const kxCollisionAlgorithmConstructionInfo& ci,
														   const kxCollisionObjectWrapper* body0Wrap,
														   const kxCollisionObjectWrapper* body1Wrap, bool isSwapped)
	: kxActivatingCollisionAlgorithm(ci, body0Wrap, body1Wrap), m_isSwapped(isSwapped), m_sharedManifold(ci.m_manifold)
{
	const kxCollisionObjectWrapper* compoundWrap = m_isSwapped ? body1Wrap : body0Wrap;
	// Remembered so that processCollision can tell when the children were edited after the slots
	// were filled.
	m_compoundShapeRevision = compoundOf(compoundWrap)->getUpdateRevision();
	preallocateChildAlgorithms(body0Wrap, body1Wrap);
}

kxCompoundCollisionAlgorithm::~kxCompoundCollisionAlgorithm() { removeChildAlgorithms(); }

// Sizes the slots to the child count and, without a tree, fills them at once. It overwrites slots
// without freeing them, so existing algorithms must be removed first, as processCollision does.
void kxCompoundCollisionAlgorithm::preallocateChildAlgorithms(const kxCollisionObjectWrapper* body0Wrap,
															  const kxCollisionObjectWrapper* body1Wrap)
{
	const kxCollisionObjectWrapper* compoundWrap = m_isSwapped ? body1Wrap : body0Wrap;
	const kxCollisionObjectWrapper* otherWrap = m_isSwapped ? body0Wrap : body1Wrap;
	const kxCompoundShape* compoundShape = compoundOf(compoundWrap);

	const int numChildren = compoundShape->getNumChildShapes();
	m_childCollisionAlgorithms.resize(numChildren, nullptr);
	for (int i = 0; i < numChildren; i++)
	{
		// With a tree, child algorithms are made when the child first overlaps.
		if (compoundShape->getDynamicAabbTree())
		{
			m_childCollisionAlgorithms[i] = nullptr;
			continue;
		}
		// Child pose in the world: the compound's pose applied to the child's local one. With no
		// rotation, a compound at x = 10 and a child at x = 2 give x = 12.
		const kxTransform childWorld = compoundWrap->getWorldTransform() * compoundShape->getChildTransform(i);
		kxCollisionObjectWrapper childWrap(compoundWrap, compoundShape->getChildShape(i),
										   compoundWrap->getCollisionObject(), childWorld);
		m_childCollisionAlgorithms[i] = m_dispatcher->findAlgorithm(&childWrap, otherWrap, m_sharedManifold);
	}
}

// Destroys and returns the child algorithms but keeps the array's length. Slots are nulled, so a
// second call does nothing.
void kxCompoundCollisionAlgorithm::removeChildAlgorithms()
{
	for (int i = 0; i < m_childCollisionAlgorithms.size(); i++)
	{
		if (m_childCollisionAlgorithms[i])
		{
			m_childCollisionAlgorithms[i]->~kxCollisionAlgorithm();
			m_dispatcher->freeCollisionAlgorithm(m_childCollisionAlgorithms[i]);
			m_childCollisionAlgorithms[i] = nullptr;
		}
	}
}

void kxCompoundLeafCallback::Process(const kxDbvtNode* leaf)
{
	// The leaf's integer payload is the child index, which also selects the algorithm slot.
	const int index = int(leaf->m_dataAsInt);
	const kxCompoundShape* compoundShape = compoundOf(m_compoundColObjWrap);
	if (drawsBoxes(m_dispatchInfo))
	{
		kxVector3 worldAabbMin, worldAabbMax;
		kxTransformAabb(leaf->m_volume.Mins(), leaf->m_volume.Maxs(), kxScalar(0),
						m_compoundColObjWrap->getWorldTransform(), worldAabbMin, worldAabbMax);
		m_dispatchInfo.m_debugDraw->drawAabb(worldAabbMin, worldAabbMax, kLeafBoxColor);
	}
	collideChild(compoundShape->getChildShape(index), index);
}

// Shared per-child step of the tree and loop routes: test world boxes, get or make the algorithm,
// then run it with the child substituted in the result.
void kxCompoundLeafCallback::collideChild(const kxCollisionShape* childShape, int index)
{
	const kxCompoundShape* compoundShape = compoundOf(m_compoundColObjWrap);
	const kxTransform childWorld = m_compoundColObjWrap->getWorldTransform() * compoundShape->getChildTransform(index);

	kxVector3 aabbMin0, aabbMax0, aabbMin1, aabbMax1;
	childShape->getAabb(childWorld, aabbMin0, aabbMax0);
	m_otherObjWrap->getCollisionShape()->getAabb(m_otherObjWrap->getWorldTransform(), aabbMin1, aabbMax1);
	// For the loop route this is the only box rejection. For the tree route it is a second one,
	// since the tree compared boxes in the compound's frame, where they can be looser or tighter
	// than world boxes.
	if (!kxTestAabbAgainstAabb2(aabbMin0, aabbMax0, aabbMin1, aabbMax1))
		return;

	kxCollisionObjectWrapper childWrap(m_compoundColObjWrap, childShape, m_compoundColObjWrap->getCollisionObject(),
									   childWorld);
	// Fills a slot left empty by a tree compound or by an earlier separation; an algorithm that is
	// already there is reused along with its state.
	if (!m_childCollisionAlgorithms[index])
		m_childCollisionAlgorithms[index] = m_dispatcher->findAlgorithm(&childWrap, m_otherObjWrap, m_sharedManifold);
	kxCollisionAlgorithm* algorithm = m_childCollisionAlgorithms[index];
	if (!algorithm)
		return;

	// The child stands in for the compound on its side of the result while it
	// reports, so that contacts carry the child's shape and index.
	const bool compoundIsBody0 = m_resultOut->getBody0Internal() == m_compoundColObjWrap->getCollisionObject();
	// The old wrap is kept because childWrap is a local: the result must not still point to it
	// after this function returns. The early returns above all come before the swap, so they have
	// nothing to restore.
	const kxCollisionObjectWrapper* savedWrap;
	if (compoundIsBody0)
	{
		savedWrap = m_resultOut->getBody0Wrap();
		m_resultOut->setBody0Wrap(&childWrap);
		// Part -1 tells the receiver that the index is a child index: child 3 is reported as (-1,
		// 3).
		m_resultOut->setShapeIdentifiersA(-1, index);
	}
	else
	{
		savedWrap = m_resultOut->getBody1Wrap();
		m_resultOut->setBody1Wrap(&childWrap);
		m_resultOut->setShapeIdentifiersB(-1, index);
	}

	// The child goes first even when the compound is body 1, matching the order given to
	// findAlgorithm. Which side the result treats as the child was settled by the swap above.
	algorithm->processCollision(&childWrap, m_otherObjWrap, m_dispatchInfo, m_resultOut);

	if (drawsBoxes(m_dispatchInfo))
	{
		m_dispatchInfo.m_debugDraw->drawAabb(aabbMin0, aabbMax0, kChildBoxColor);
		m_dispatchInfo.m_debugDraw->drawAabb(aabbMin1, aabbMax1, kChildBoxColor);
	}

	if (compoundIsBody0)
		m_resultOut->setBody0Wrap(savedWrap);
	else
		m_resultOut->setBody1Wrap(savedWrap);
}

void kxCompoundCollisionAlgorithm::processCollision(const kxCollisionObjectWrapper* body0Wrap,
													const kxCollisionObjectWrapper* body1Wrap,
													const kxDispatcherInfo& dispatchInfo, kxManifoldResult* resultOut)
{
	const kxCollisionObjectWrapper* compoundWrap = m_isSwapped ? body1Wrap : body0Wrap;
	const kxCollisionObjectWrapper* otherWrap = m_isSwapped ? body0Wrap : body1Wrap;
	const kxCompoundShape* compoundShape = compoundOf(compoundWrap);

	// The children changed: the per-child algorithms no longer match them.
	if (compoundShape->getUpdateRevision() != m_compoundShapeRevision)
	{
		// Removal must come before refilling, which would otherwise overwrite live pointers. The
		// new revision is stored last, so the rebuild runs once per change.
		removeChildAlgorithms();
		preallocateChildAlgorithms(body0Wrap, body1Wrap);
		m_compoundShapeRevision = compoundShape->getUpdateRevision();
	}

	kxCompoundLeafCallback callback(compoundWrap, otherWrap, m_dispatcher, dispatchInfo, resultOut,
									m_childCollisionAlgorithms.size() ? &m_childCollisionAlgorithms[0] : nullptr,
									m_sharedManifold);

	// Bring the children's cached points to the current poses before new ones arrive.
	kxManifoldArray manifoldArray;
	for (int i = 0; i < m_childCollisionAlgorithms.size(); i++)
	{
		if (!m_childCollisionAlgorithms[i])
			continue;
		m_childCollisionAlgorithms[i]->getAllContactManifolds(manifoldArray);
		for (int m = 0; m < manifoldArray.size(); m++)
		{
			if (manifoldArray[m]->getNumContacts())
			{
				// The result refreshes whichever manifold it currently holds, so each one is lent
				// to it in turn and then taken back.
				resultOut->setPersistentManifold(manifoldArray[m]);
				resultOut->refreshContactPoints();
				resultOut->setPersistentManifold(nullptr);
			}
		}
		// getAllContactManifolds appends, so without this reset the next child would refresh the
		// earlier children's manifolds again.
		manifoldArray.resize(0);
	}

	const kxDbvt* tree = compoundShape->getDynamicAabbTree();
	if (tree)
	{
		// The other object's box in the compound's frame, where the leaves live.
		const kxTransform otherInCompoundSpace =
			compoundWrap->getWorldTransform().inverseTimes(otherWrap->getWorldTransform());
		kxVector3 localAabbMin, localAabbMax;
		// With no rotation, a compound at x = 10 and another object at x = 13 place the query box
		// around x = 3, directly comparable with the leaf volumes.
		otherWrap->getCollisionShape()->getAabb(otherInCompoundSpace, localAabbMin, localAabbMax);
		kxDbvt::collideTV(tree->m_root, kxDbvtVolume::FromMM(localAabbMin, localAabbMax), callback);
	}
	else
	{
		for (int i = 0; i < m_childCollisionAlgorithms.size(); i++)
			callback.collideChild(compoundShape->getChildShape(i), i);
	}

	// Children that no longer overlap the other object lose their algorithm
	// (and with it their manifold).
	kxVector3 otherAabbMin, otherAabbMax;
	otherWrap->getCollisionShape()->getAabb(otherWrap->getWorldTransform(), otherAabbMin, otherAabbMax);
	// A separate loop is needed because the tree does not visit children out of reach, and their
	// slots would otherwise keep old contacts. A freed slot is refilled by collideChild at the
	// next overlap.
	for (int i = 0; i < m_childCollisionAlgorithms.size(); i++)
	{
		if (!m_childCollisionAlgorithms[i])
			continue;
		const kxTransform childWorld = compoundWrap->getWorldTransform() * compoundShape->getChildTransform(i);
		kxVector3 aabbMin0, aabbMax0;
		compoundShape->getChildShape(i)->getAabb(childWorld, aabbMin0, aabbMax0);
		if (!kxTestAabbAgainstAabb2(aabbMin0, aabbMax0, otherAabbMin, otherAabbMax))
		{
			m_childCollisionAlgorithms[i]->~kxCollisionAlgorithm();
			m_dispatcher->freeCollisionAlgorithm(m_childCollisionAlgorithms[i]);
			m_childCollisionAlgorithms[i] = nullptr;
		}
	}
}

// Returns the smallest fraction any child reports, starting from 1 for no hit: children giving
// 0.7, 0.4 and 1 yield 0.4. Empty slots are skipped, so children without an algorithm do not limit
// the motion.
kxScalar kxCompoundCollisionAlgorithm::calculateTimeOfImpact(kxCollisionObject* body0, kxCollisionObject* body1,
															 const kxDispatcherInfo& dispatchInfo,
															 kxManifoldResult* resultOut)
{
	kxCollisionObject* colObj = m_isSwapped ? body1 : body0;
	kxCollisionObject* otherObj = m_isSwapped ? body0 : body1;
	kxCollisionShape* shape = colObj->getCollisionShape();
	kxCompoundShape* compoundShape = static_cast<kxCompoundShape*>(shape);

	kxScalar hitFraction = kxScalar(1);
	for (int i = 0; i < m_childCollisionAlgorithms.size(); i++)
	{
		if (!m_childCollisionAlgorithms[i])
			continue;
		// The child algorithm sees the child alone: its shape, and both poses
		// of the motion carried through the child's local transform.
		const kxTransform orgTrans = colObj->getWorldTransform();
		const kxTransform orgInterpolationTrans = colObj->getInterpolationWorldTransform();
		const kxTransform& childTrans = compoundShape->getChildTransform(i);
		colObj->setWorldTransform(orgTrans * childTrans);
		colObj->setInterpolationWorldTransform(orgInterpolationTrans * childTrans);
		colObj->setCollisionShape(compoundShape->getChildShape(i));

		const kxScalar frac =
			m_childCollisionAlgorithms[i]->calculateTimeOfImpact(colObj, otherObj, dispatchInfo, resultOut);
		if (frac < hitFraction)
			hitFraction = frac;

		// The object itself was altered, so shape and both poses are put back before the next
		// child, which reads them again as its starting point.
		colObj->setCollisionShape(shape);
		colObj->setWorldTransform(orgTrans);
		colObj->setInterpolationWorldTransform(orgInterpolationTrans);
	}
	return hitFraction;
}

// Appends the children's manifolds without clearing the array; the caller empties it when needed.
void kxCompoundCollisionAlgorithm::getAllContactManifolds(kxManifoldArray& manifoldArray)
{
	for (int i = 0; i < m_childCollisionAlgorithms.size(); i++)
	{
		if (m_childCollisionAlgorithms[i])
			m_childCollisionAlgorithms[i]->getAllContactManifolds(manifoldArray);
	}
}

// For pairs with the compound as body 0.
kxCollisionAlgorithm* kxCompoundCollisionAlgorithm::CreateFunc::CreateCollisionAlgorithm(
	kxCollisionAlgorithmConstructionInfo& ci, const kxCollisionObjectWrapper* body0Wrap,
	const kxCollisionObjectWrapper* body1Wrap)
{
	return newCompoundAlgorithm(ci, body0Wrap, body1Wrap, false);
}

// For pairs with the compound as body 1. The bodies keep their order, and only the flag tells the
// algorithm which side to unpack.
kxCollisionAlgorithm* kxCompoundCollisionAlgorithm::SwappedCreateFunc::CreateCollisionAlgorithm(
	kxCollisionAlgorithmConstructionInfo& ci, const kxCollisionObjectWrapper* body0Wrap,
	const kxCollisionObjectWrapper* body1Wrap)
{
	return newCompoundAlgorithm(ci, body0Wrap, body1Wrap, true);
}
