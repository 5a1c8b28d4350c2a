/*
 * Checks a compound shape made of boxes and spheres against hand-worked numbers: bounding box,
 * inertia, removal, rescaling, principal axes and snapshot form. Children are passed as pointers
 * to stack shapes, which are declared before the compound and so outlive it. The child array and
 * the leaves of the tree describe the same children and have to stay in step, so a helper compares
 * them after additions, removals and rescaling. The snapshot tests write through the serializer,
 * finish it, and then parse its buffer with the reader.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "foundation/kxDefaultSerializer.h"
#include "foundation/kxSnapshotReader.h"
#include "collision/shapes/kxBoxShape.h"
#include "collision/shapes/kxCompoundShape.h"
#include "collision/broadphase/kxDbvt.h"
#include "collision/shapes/kxSphereShape.h"
#include "support/GeometryTestSupport.h"

namespace
{
const float kTol = 1e-5f;

void expectVec(const kxVector3& v, float x, float y, float z, float tol = kTol)
{
	EXPECT_NEAR(v.x(), x, tol);
	EXPECT_NEAR(v.y(), y, tol);
	EXPECT_NEAR(v.z(), z, tol);
}

// The box the tree holds for child i and the child's own box must agree.
void expectLeafMatchesChild(const kxCompoundShape& compound, int i)
{
	const kxCompoundShapeChild& child = compound.getChildList()[i];
	// A fatal assertion returns from this helper alone, which is enough to keep the dereferences
	// below off a null leaf; the calling test carries on.
	ASSERT_NE(child.m_node, nullptr);
	// The leaf stores the child's array index, so it has to be rewritten whenever the child
	// changes slot.
	EXPECT_EQ(child.m_node->m_dataAsInt, i);
	kxVector3 mn, mx;
	// The child's transform is relative to the compound, so this box is in the same frame as the
	// leaf volumes.
	child.m_childShape->getAabb(child.m_transform, mn, mx);
	expectVec(child.m_node->m_volume.Mins(), mn.x(), mn.y(), mn.z());
	expectVec(child.m_node->m_volume.Maxs(), mx.x(), mx.y(), mx.z());
}
}  // namespace

TEST(kxCompoundShape, EmptyCompoundIsJustItsMarginAroundTheOrigin)
{
	kxCompoundShape compound;
	EXPECT_EQ(compound.getShapeType(), SHAPE_COMPOUND);
	EXPECT_STREQ(compound.getName(), "Compound");
	EXPECT_EQ(compound.getUpdateRevision(), 1);
	compound.setMargin(0.25f);

	kxTransform t(kxQuaternion(kxVector3(0, 0, 1), 0.7f), kxVector3(1, 2, 3));
	kxVector3 mn, mx;
	compound.getAabb(t, mn, mx);
	// The margin box rotated by 0.7 rad about z grows to 0.25 (|cos| + |sin|) in x and y.
	const float e = 0.25f * (cosf(0.7f) + sinf(0.7f));
	// With e about 0.352, x runs from 0.648 to 1.352, while z keeps the plain 0.25 because the
	// turn is about z.
	expectVec(mn, 1 - e, 2 - e, 3 - 0.25f);
	expectVec(mx, 1 + e, 2 + e, 3 + 0.25f);
}

TEST(kxCompoundShape, BoxAndInertiaOfTwoBoxes)
{
	kxBoxShape box(kxVector3(1, 1, 1));
	kxCompoundShape compound;
	compound.addChildShape(at(-2, 0, 0), &box);
	compound.addChildShape(at(2, 0, 0), &box);
	// The counter starts at 1 and rises by one for each of the two additions.
	EXPECT_EQ(compound.getUpdateRevision(), 3);

	kxVector3 mn, mx;
	compound.getAabb(kxTransform::getIdentity(), mn, mx);
	// Half extent 1 around x = -2 and x = 2 gives -3 to 3. The result is the bare union, so a
	// compound with no margin set adds nothing to it.
	expectVec(mn, -3, -1, -1);
	expectVec(mx, 3, 1, 1);

	// A quarter turn about z swaps the x and y extents.
	compound.getAabb(kxTransform(kxQuaternion(kxVector3(0, 0, 1), KX_HALF_PI), kxVector3(0, 0, 0)), mn, mx);
	expectVec(mn, -1, -3, -1, 1e-4f);
	expectVec(mx, 1, 3, 1, 1e-4f);

	// Box of sides 6, 2, 2 and mass 12: (4 + 4, 36 + 4, 36 + 4).
	kxVector3 inertia;
	// The compound counts as one solid box filling its bounds, so the gap between x = -1 and x = 1
	// carries mass too. The factor mass / 12 is 1 here, which leaves the plain sums of squared
	// sides.
	compound.calculateLocalInertia(12, inertia);
	expectVec(inertia, 8, 40, 40, 1e-4f);
}

TEST(kxCompoundShape, RemovalMovesTheLastChildAndItsLeafIndex)
{
	kxBoxShape a(kxVector3(1, 1, 1)), b(kxVector3(0.5f, 0.5f, 0.5f));
	kxSphereShape c(0.25f);
	kxCompoundShape compound;
	compound.addChildShape(at(0, 0, 0), &a);
	compound.addChildShape(at(5, 0, 0), &b);
	compound.addChildShape(at(-5, 0, 0), &c);
	for (int i = 0; i < 3; i++)
		expectLeafMatchesChild(compound, i);

	const int revision = compound.getUpdateRevision();
	// The order goes from a, b, c to c, b: the last child fills the freed slot, so an index a
	// caller has kept for the last child is stale after a removal.
	compound.removeChildShapeByIndex(0);
	EXPECT_EQ(compound.getUpdateRevision(), revision + 1);
	ASSERT_EQ(compound.getNumChildShapes(), 2);
	EXPECT_EQ(compound.getChildShape(0), &c);
	EXPECT_EQ(compound.getChildShape(1), &b);
	expectVec(compound.getChildTransform(0).getOrigin(), -5, 0, 0);
	// The removed child's leaf has to leave the tree as well, or queries would still find index 0
	// at the old place of a.
	EXPECT_EQ(compound.getDynamicAabbTree()->m_leafCount, 2);
	// The leaf of c was created with index 2 and must now say 0; b was not moved and keeps 1.
	expectLeafMatchesChild(compound, 0);
	expectLeafMatchesChild(compound, 1);

	// Index removal leaves the box as it was; removal by shape recomputes it.
	kxVector3 mn, mx;
	compound.getAabb(kxTransform::getIdentity(), mn, mx);
	// The -1 in y and z still comes from the removed a, as c reaches just -0.25 there and b -0.5.
	expectVec(mn, -5.25f, -1, -1);
	compound.removeChildShape(&c);
	ASSERT_EQ(compound.getNumChildShapes(), 1);
	EXPECT_EQ(compound.getChildShape(0), &b);
	expectLeafMatchesChild(compound, 0);
	compound.getAabb(kxTransform::getIdentity(), mn, mx);
	// What is left is b alone, 5 - 0.5 to 5 + 0.5 in x.
	expectVec(mn, 4.5f, -0.5f, -0.5f);
	expectVec(mx, 5.5f, 0.5f, 0.5f);
}

TEST(kxCompoundShape, RemovingASharedShapeRemovesEveryChildUsingIt)
{
	kxSphereShape s(0.5f);
	kxBoxShape box(kxVector3(1, 1, 1));
	// Passing false builds the compound without a tree, so removal has to work when children have
	// no leaves.
	kxCompoundShape compound(false);
	EXPECT_EQ(compound.getDynamicAabbTree(), nullptr);
	compound.addChildShape(at(1, 0, 0), &s);
	compound.addChildShape(at(0, 0, 0), &box);
	compound.addChildShape(at(-1, 0, 0), &s);
	// The sphere sits in slots 0 and 2 with the box between. Since removal moves the last child
	// into the gap, a forward loop that steps on after removing slot 0 would skip the second
	// sphere.
	compound.removeChildShape(&s);
	ASSERT_EQ(compound.getNumChildShapes(), 1);
	EXPECT_EQ(compound.getChildShape(0), &box);
}

TEST(kxCompoundShape, ScalingMovesChildrenScalesTheirShapesAndKeepsTheRevision)
{
	kxBoxShape box(kxVector3(1, 1, 1));
	kxSphereShape sphere(0.5f);
	kxCompoundShape compound;
	compound.addChildShape(at(2, 0, 0), &box);
	compound.addChildShape(at(0, 3, 0), &sphere);
	const int revision = compound.getUpdateRevision();

	compound.setLocalScaling(kxVector3(2, 2, 2));
	// Anything cached on the revision alone will not notice a rescale.
	EXPECT_EQ(compound.getUpdateRevision(), revision);
	expectVec(compound.getLocalScaling(), 2, 2, 2);
	expectVec(compound.getChildTransform(0).getOrigin(), 4, 0, 0);
	expectVec(compound.getChildTransform(1).getOrigin(), 0, 6, 0);
	// The scaling is written into the caller's own box, so other users of that shape see it too.
	expectVec(box.getLocalScaling(), 2, 2, 2);
	expectLeafMatchesChild(compound, 0);
	expectLeafMatchesChild(compound, 1);

	kxVector3 mn, mx;
	compound.getAabb(kxTransform::getIdentity(), mn, mx);
	// The box now spans 2 to 6 in x and -2 to 2 in y and z. The sphere, of radius 1 at (0, 6, 0),
	// supplies the -1 in x and the 7 in y.
	expectVec(mn, -1, -2, -2, 1e-4f);
	expectVec(mx, 6, 7, 2, 1e-4f);

	// Scaling is relative to the compound's current scaling: back to 1 restores the children.
	compound.setLocalScaling(kxVector3(1, 1, 1));
	// The factor applied is new over current, 1 / 2, so the box goes from 2 to 1 and its origin
	// from 4 to 2.
	expectVec(box.getLocalScaling(), 1, 1, 1);
	expectVec(compound.getChildTransform(0).getOrigin(), 2, 0, 0);
}

TEST(kxCompoundShape, PrincipalAxesOfTwoSpheres)
{
	// Two unit-mass spheres of radius 0.5 (own inertia 0.1) on the diagonal
	// x = y, 2 apart: the centre of mass is their midpoint, the axis through
	// both has moment 0.2, the two others 0.2 + 2 * 1^2.
	kxSphereShape sphere(0.5f);
	kxCompoundShape compound;
	// An offset of (h, h) has length 1, which puts the spheres 2 apart.
	const float h = sqrtf(0.5f);
	compound.addChildShape(at(1 + h, 2 + h, 0), &sphere);
	compound.addChildShape(at(1 - h, 2 - h, 0), &sphere);
	// One mass per child, in child order.
	const kxScalar masses[2] = {1, 1};

	kxTransform principal;
	kxVector3 inertia;
	compound.calculatePrincipalAxisTransform(masses, principal, inertia);
	expectVec(principal.getOrigin(), 1, 2, 0);

	const float moments[3] = {inertia.x(), inertia.y(), inertia.z()};
	// The order of the principal moments is left open, so the axis through both spheres is found
	// as the one with the smallest moment.
	const int axisIndex = int(std::min_element(moments, moments + 3) - moments);
	for (int i = 0; i < 3; i++)
		EXPECT_NEAR(moments[i], i == axisIndex ? 0.2f : 2.2f, 1e-4f) << "moment " << i;
	const kxMatrix3x3& basis = principal.getBasis();
	// Principal axes are the columns of the basis, hence the fixed second index.
	const kxVector3 axis(basis[0][axisIndex], basis[1][axisIndex], basis[2][axisIndex]);
	// An axis and its negative are equally valid, so the sign of the dot product is dropped.
	EXPECT_NEAR(fabsf(axis.dot(kxVector3(h, h, 0))), 1, 1e-4f);
	// A determinant of 1 rules out a mirrored basis, which would not be a rotation.
	EXPECT_NEAR(basis.determinant(), 1, 1e-4f);
}

TEST(kxCompoundShape, SnapshotHasTheChildArrayAndEachChildShapeOnce)
{
	kxBoxShape box(kxVector3(1, 2, 3));
	kxSphereShape sphere(0.5f);
	kxCompoundShape compound;
	compound.setMargin(0.125f);
	compound.addChildShape(at(1, 0, 0), &box);
	compound.addChildShape(at(-1, 0, 0), &sphere);
	// The same box is added a second time to show that a shared shape is written once.
	compound.addChildShape(at(0, 4, 0), &box);

	kxDefaultSerializer serializer(1 << 16);
	serializer.startSerialization();
	compound.serializeSingleShape(&serializer);
	serializer.finishSerialization();

	kxSnapshotReader reader;
	ASSERT_TRUE(reader.parse(serializer.getBufferPointer(), serializer.getCurrentBufferSize())) << reader.getError();
	EXPECT_TRUE(reader.checkChunkLengths());
	// The compound, its child array, the box and the sphere, in that order.
	ASSERT_EQ(reader.getNumChunks(), 4);

	const kxSnapshotChunkInfo& shape = reader.getChunk(0);
	EXPECT_EQ(shape.m_chunkCode, KX_SHAPE_CODE);
	EXPECT_EQ(shape.m_length, 24);
	EXPECT_STREQ(reader.getChunkStructureName(0), "kxCompoundShapeData");
	kxCompoundShapeData compoundData;
	std::memcpy(&compoundData, reader.getChunkData(0), sizeof compoundData);
	EXPECT_EQ(compoundData.m_collisionShapeData.m_shapeType, SHAPE_COMPOUND);
	EXPECT_EQ(compoundData.m_numChildShapes, 3);
	EXPECT_EQ(compoundData.m_collisionMargin, 0.125f);

	const kxSnapshotChunkInfo& array = reader.getChunk(1);
	EXPECT_EQ(array.m_chunkCode, KX_ARRAY_CODE);
	EXPECT_EQ(array.m_number, 3);
	EXPECT_EQ(array.m_length, 3 * 76);
	EXPECT_STREQ(reader.getChunkStructureName(1), "kxCompoundShapeChildData");
	// Links between chunks are stored as the old pointer of the target chunk, which is how a
	// loader finds the array again.
	EXPECT_EQ(compoundData.m_childShapePtr, array.m_oldPtr);

	// The shared box is written once, after the array, then the sphere.
	EXPECT_EQ(reader.getChunk(2).m_chunkCode, KX_SHAPE_CODE);
	EXPECT_STREQ(reader.getChunkStructureName(2), "kxConvexInternalShapeData");
	EXPECT_EQ(reader.getChunk(3).m_chunkCode, KX_SHAPE_CODE);

	kxCompoundShapeChildData children[3];
	std::memcpy(children, reader.getChunkData(1), sizeof children);
	// Children 0 and 2 name the same chunk, so the sharing survives the snapshot.
	EXPECT_EQ(children[0].m_childShape, reader.getChunk(2).m_oldPtr);
	EXPECT_EQ(children[1].m_childShape, reader.getChunk(3).m_oldPtr);
	EXPECT_EQ(children[2].m_childShape, reader.getChunk(2).m_oldPtr);
	EXPECT_EQ(children[0].m_childShapeType, SHAPE_BOX);
	EXPECT_EQ(children[1].m_childShapeType, SHAPE_SPHERE);
	EXPECT_EQ(children[0].m_childMargin, box.getMargin());
	// A sphere is all margin, so its radius is what gets stored.
	EXPECT_EQ(children[1].m_childMargin, 0.5f);
	EXPECT_EQ(children[2].m_transform.m_origin.m_floats[1], 4.0f);
	EXPECT_EQ(children[0].m_transform.m_basis.m_el[0].m_floats[0], 1.0f);
}

TEST(kxCompoundShape, EmptyCompoundSnapshotHasNoChildArray)
{
	kxCompoundShape compound;
	kxDefaultSerializer serializer(1 << 16);
	serializer.startSerialization();
	compound.serializeSingleShape(&serializer);
	serializer.finishSerialization();

	kxSnapshotReader reader;
	ASSERT_TRUE(reader.parse(serializer.getBufferPointer(), serializer.getCurrentBufferSize()));
	ASSERT_EQ(reader.getNumChunks(), 1);
	kxCompoundShapeData compoundData;
	std::memcpy(&compoundData, reader.getChunkData(0), sizeof compoundData);
	// With no children there is no array chunk to name, so the link is zero and agrees with the
	// count.
	EXPECT_EQ(compoundData.m_childShapePtr, 0u);
	EXPECT_EQ(compoundData.m_numChildShapes, 0);
}
