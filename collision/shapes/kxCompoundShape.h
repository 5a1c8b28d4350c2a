#ifndef KX_COMPOUND_SHAPE_H
#define KX_COMPOUND_SHAPE_H

#include "foundation/kxAlignedObjectArray.h"
#include "collision/shapes/kxCollisionShape.h"

struct kxDbvt;
struct kxDbvtNode;

// One child of a compound: its shape placed in the compound's frame. The
// type and margin are those the shape had when it was added.
struct kxCompoundShapeChild
{
	kxTransform m_transform;
	kxCollisionShape* m_childShape;  // not owned
	int m_childShapeType;
	kxScalar m_childMargin;
	kxDbvtNode* m_node;  // the child's leaf in the compound's tree, or null
};

// Several child shapes, each with its own local pose, forming one rigid
// shape. Children are listed in insertion order, except that removal moves
// the last child into the hole. The optional box tree holds one leaf per
// child (box in the compound's frame, data = child index) so that the pair
// algorithm and the queries visit only the children near the other object.
// Every structural change increments the update revision; pair algorithms
// compare it to know when to rebuild their per-child state.
class kxCompoundShape : public kxCollisionShape
{
public:
	explicit kxCompoundShape(bool enableDynamicAabbTree = true);
	~kxCompoundShape() override;

	// The box is (local max - local min) grown by the margin, placed by t; an
	// empty compound is a box of +-margin around t's origin.
	void getAabb(const kxTransform& t, kxVector3& aabbMin, kxVector3& aabbMax) const override;
	// Scales the children's shapes and positions by scaling / the current scaling.
	void setLocalScaling(const kxVector3& scaling) override;
	const kxVector3& getLocalScaling() const override { return m_localScaling; }
	// Box approximation from the identity-placed box: side lengths L,
	// inertia = mass/12 * (Ly^2+Lz^2, Lx^2+Lz^2, Lx^2+Ly^2).
	void calculateLocalInertia(kxScalar mass, kxVector3& inertia) const override;
	const char* getName() const override { return "Compound"; }
	void setMargin(kxScalar margin) override { m_collisionMargin = margin; }
	kxScalar getMargin() const override { return m_collisionMargin; }
	int calculateSerializeBufferSize() const override;
	// Writes the compound record and, with children, one "ARAY" chunk of child
	// records plus a "SHAP" chunk for every child shape not yet written.
	const char* serialize(void* dataBuffer, kxSerializer* serializer) const override;

	// Removes every child using the shape, then recomputes the local box.
	virtual void removeChildShape(kxCollisionShape* shape);
	// Recomputes the local box as the union of the children's boxes.
	virtual void recalculateLocalAabb();

	void addChildShape(const kxTransform& localTransform, kxCollisionShape* shape);
	// Moves the last child into slot index; the local box is left as it was.
	void removeChildShapeByIndex(int index);

	int getNumChildShapes() const { return m_children.size(); }
	kxCollisionShape* getChildShape(int index) { return m_children[index].m_childShape; }
	const kxCollisionShape* getChildShape(int index) const { return m_children[index].m_childShape; }
	kxTransform& getChildTransform(int index) { return m_children[index].m_transform; }
	const kxTransform& getChildTransform(int index) const { return m_children[index].m_transform; }
	const kxCompoundShapeChild* getChildList() const { return m_children.size() ? &m_children[0] : nullptr; }
	const kxDbvt* getDynamicAabbTree() const { return m_dynamicAabbTree; }
	kxDbvt* getDynamicAabbTree() { return m_dynamicAabbTree; }
	int getUpdateRevision() const { return m_updateRevision; }

	// Frame of the children's combined mass distribution: origin at the centre
	// of mass (masses[i] at child i's origin) and basis along the principal
	// axes; inertia receives the principal moments. Child inertias come from
	// the child shapes' own calculateLocalInertia.
	void calculatePrincipalAxisTransform(const kxScalar* masses, kxTransform& principal, kxVector3& inertia) const;

private:
	// The child's shape box under its transform (compound frame).
	static void childAabb(const kxCompoundShapeChild& child, kxVector3& aabbMin, kxVector3& aabbMax);

	kxAlignedObjectArray<kxCompoundShapeChild> m_children;
	kxVector3 m_localAabbMin;
	kxVector3 m_localAabbMax;
	kxDbvt* m_dynamicAabbTree;  // owned
	int m_updateRevision;
	kxScalar m_collisionMargin;
	kxVector3 m_localScaling;
};

#endif
