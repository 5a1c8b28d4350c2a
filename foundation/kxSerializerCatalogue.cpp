/*
 * Turns two constant tables, one of scalar types and one of structures with their fields as text,
 * into the binary type catalogue. The first call to either public function constructs one shared
 * CatalogueBuilder, whose constructor runs build. That numbers the types, parses the field lists
 * while appending distinct field names to the buffer, then writes type names, lengths and
 * structure entries from the arrays the parsing filled. Structure lengths are summed from fields,
 * so a structure must stand in the table before those that hold it by value. A failed build shows
 * as length 0.
 */
#include "foundation/kxSerializerCatalogue.h"

#include <cstdint>
#include <cstring>

namespace
{
// One catalogue structure: its type name and its fields as "type name;" pairs.
struct CatalogueStructure
{
	// Field lists refer to a type by this exact spelling, and findType returns the first match, so
	// a name must be unique across scalars, structures and the pointer-only type.
	const char* m_typeName;
	// Each entry is a type, at least one space, a name and a closing semicolon; stars and array
	// brackets belong to the name. Spaces between entries are optional, but one after the last
	// semicolon would make addFields look for another field and fail.
	const char* m_fields;
};

// A type whose length is given outright, the base from which structure lengths are summed. Its
// position in kScalarTypes is its catalogue type index, so reordering that table changes the
// indices written to the file.
struct ScalarType
{
	const char* m_name;
	// Bytes taken by one value. The 0 for void does no harm to the sums because the table uses
	// void only behind a star, where kPointerFieldLength applies instead.
	int m_length;
};

// Lengths are those of the file format, not of the host: long and ulong are
// 4 bytes even where the host's long is 8, and every pointer field counts 4.
const ScalarType kScalarTypes[] = {{"char", 1}, {"uchar", 1}, {"short", 2}, {"ushort", 2}, {"int", 4},
								   {"long", 4}, {"ulong", 4}, {"float", 4}, {"double", 8}, {"void", 0}};
// Also the type index of the first structure: with 10 scalars, kStructures[i] is type 10 + i.
const int kNumScalarTypes = int(sizeof(kScalarTypes) / sizeof(kScalarTypes[0]));
// Does not grow with the number of stars: "**m_materials" covers 4 bytes, just like "*m_nodes". It
// matches the 32-bit kxSnapshotPointer used in the record structs.
const int kPointerFieldLength = 4;

// Named only through pointer fields, so it has no layout of its own.
const char* const kPointerOnlyType = "kxRigidBodyData";

// The structures in catalogue order. The records this system writes are
// declared in foundation/kxSerializerRecords.h and must match their entries
// here field for field; the others describe records of other writers.
// clang-format off
const CatalogueStructure kStructures[] = {
	{"PointerArray",
	 "int m_size; int m_capacity; void *m_data;"},
	{"kxPhysicsSystem",
	 "PointerArray m_collisionShapes; PointerArray m_collisionObjects; PointerArray m_constraints;"},
	{"ListBase",
	 "void *first; void *last;"},
	{"kxVector3FloatData",
	 "float m_floats[4];"},
	{"kxVector3DoubleData",
	 "double m_floats[4];"},
	{"kxMatrix3x3FloatData",
	 "kxVector3FloatData m_el[3];"},
	{"kxMatrix3x3DoubleData",
	 "kxVector3DoubleData m_el[3];"},
	{"kxTransformFloatData",
	 "kxMatrix3x3FloatData m_basis; kxVector3FloatData m_origin;"},
	{"kxTransformDoubleData",
	 "kxMatrix3x3DoubleData m_basis; kxVector3DoubleData m_origin;"},
	{"kxBvhSubtreeInfoData",
	 "int m_rootNodeIndex; int m_subtreeSize; short m_quantizedAabbMin[3]; "
	 "short m_quantizedAabbMax[3];"},
	{"kxOptimizedBvhNodeFloatData",
	 "kxVector3FloatData m_aabbMinOrg; kxVector3FloatData m_aabbMaxOrg; int m_escapeIndex; "
	 "int m_subPart; int m_triangleIndex; char m_pad[4];"},
	{"kxOptimizedBvhNodeDoubleData",
	 "kxVector3DoubleData m_aabbMinOrg; kxVector3DoubleData m_aabbMaxOrg; int m_escapeIndex; "
	 "int m_subPart; int m_triangleIndex; char m_pad[4];"},
	{"kxQuantizedBvhNodeData",
	 "short m_quantizedAabbMin[3]; short m_quantizedAabbMax[3]; int m_escapeIndexOrTriangleIndex;"},
	{"kxQuantizedBvhFloatData",
	 "kxVector3FloatData m_bvhAabbMin; kxVector3FloatData m_bvhAabbMax; "
	 "kxVector3FloatData m_bvhQuantization; int m_curNodeIndex; int m_useQuantization; "
	 "int m_numContiguousLeafNodes; int m_numQuantizedContiguousNodes; "
	 "kxOptimizedBvhNodeFloatData *m_contiguousNodesPtr; "
	 "kxQuantizedBvhNodeData *m_quantizedContiguousNodesPtr; kxBvhSubtreeInfoData *m_subTreeInfoPtr; "
	 "int m_traversalMode; int m_numSubtreeHeaders;"},
	{"kxQuantizedBvhDoubleData",
	 "kxVector3DoubleData m_bvhAabbMin; kxVector3DoubleData m_bvhAabbMax; "
	 "kxVector3DoubleData m_bvhQuantization; int m_curNodeIndex; int m_useQuantization; "
	 "int m_numContiguousLeafNodes; int m_numQuantizedContiguousNodes; "
	 "kxOptimizedBvhNodeDoubleData *m_contiguousNodesPtr; "
	 "kxQuantizedBvhNodeData *m_quantizedContiguousNodesPtr; int m_traversalMode; "
	 "int m_numSubtreeHeaders; kxBvhSubtreeInfoData *m_subTreeInfoPtr;"},
	{"kxCollisionShapeData",
	 "char *m_name; int m_shapeType; char m_padding[4];"},
	{"kxStaticPlaneShapeData",
	 "kxCollisionShapeData m_collisionShapeData; kxVector3FloatData m_localScaling; "
	 "kxVector3FloatData m_planeNormal; float m_planeConstant; char m_pad[4];"},
	{"kxConvexInternalShapeData",
	 "kxCollisionShapeData m_collisionShapeData; kxVector3FloatData m_localScaling; "
	 "kxVector3FloatData m_implicitShapeDimensions; float m_collisionMargin; int m_padding;"},
	{"kxPositionAndRadius",
	 "kxVector3FloatData m_pos; float m_radius;"},
	{"kxMultiSphereShapeData",
	 "kxConvexInternalShapeData m_convexInternalShapeData; "
	 "kxPositionAndRadius *m_localPositionArrayPtr; int m_localPositionArraySize; char m_padding[4];"},
	{"kxIntIndexData",
	 "int m_value;"},
	{"kxShortIntIndexData",
	 "short m_value; char m_pad[2];"},
	{"kxShortIntIndexTripletData",
	 "short m_values[3]; char m_pad[2];"},
	{"kxCharIndexTripletData",
	 "uchar m_values[3]; char m_pad;"},
	{"kxMeshPartData",
	 "kxVector3FloatData *m_vertices3f; kxVector3DoubleData *m_vertices3d; "
	 "kxIntIndexData *m_indices32; kxShortIntIndexTripletData *m_3indices16; "
	 "kxCharIndexTripletData *m_3indices8; kxShortIntIndexData *m_indices16; int m_numTriangles; "
	 "int m_numVertices;"},
	{"kxStridingMeshInterfaceData",
	 "kxMeshPartData *m_meshPartsPtr; kxVector3FloatData m_scaling; int m_numMeshParts; "
	 "char m_padding[4];"},
	{"kxTriangleMeshShapeData",
	 "kxCollisionShapeData m_collisionShapeData; kxStridingMeshInterfaceData m_meshInterface; "
	 "kxQuantizedBvhFloatData *m_quantizedFloatBvh; kxQuantizedBvhDoubleData *m_quantizedDoubleBvh; "
	 "kxTriangleInfoMapData *m_triangleInfoMap; float m_collisionMargin; char m_pad3[4];"},
	{"kxScaledTriangleMeshShapeData",
	 "kxTriangleMeshShapeData m_trimeshShapeData; kxVector3FloatData m_localScaling;"},
	{"kxCompoundShapeChildData",
	 "kxTransformFloatData m_transform; kxCollisionShapeData *m_childShape; int m_childShapeType; "
	 "float m_childMargin;"},
	{"kxCompoundShapeData",
	 "kxCollisionShapeData m_collisionShapeData; kxCompoundShapeChildData *m_childShapePtr; "
	 "int m_numChildShapes; float m_collisionMargin;"},
	{"kxCylinderShapeData",
	 "kxConvexInternalShapeData m_convexInternalShapeData; int m_upAxis; char m_padding[4];"},
	{"kxCapsuleShapeData",
	 "kxConvexInternalShapeData m_convexInternalShapeData; int m_upAxis; char m_padding[4];"},
	{"kxTriangleInfoData",
	 "int m_flags; float m_edgeV0V1Angle; float m_edgeV1V2Angle; float m_edgeV2V0Angle;"},
	{"kxTriangleInfoMapData",
	 "int *m_hashTablePtr; int *m_nextPtr; kxTriangleInfoData *m_valueArrayPtr; int *m_keyArrayPtr; "
	 "float m_convexEpsilon; float m_planarEpsilon; float m_equalVertexThreshold; "
	 "float m_edgeDistanceThreshold; float m_zeroAreaThreshold; int m_nextSize; int m_hashTableSize; "
	 "int m_numValues; int m_numKeys; char m_padding[4];"},
	{"kxGImpactMeshShapeData",
	 "kxCollisionShapeData m_collisionShapeData; kxStridingMeshInterfaceData m_meshInterface; "
	 "kxVector3FloatData m_localScaling; float m_collisionMargin; int m_gimpactSubType;"},
	{"kxConvexHullShapeData",
	 "kxConvexInternalShapeData m_convexInternalShapeData; "
	 "kxVector3FloatData *m_unscaledPointsFloatPtr; kxVector3DoubleData *m_unscaledPointsDoublePtr; "
	 "int m_numUnscaledPoints; char m_padding3[4];"},
	{"kxCollisionObjectDoubleData",
	 "void *m_broadphaseHandle; void *m_collisionShape; kxCollisionShapeData *m_rootCollisionShape; "
	 "char *m_name; kxTransformDoubleData m_worldTransform; "
	 "kxTransformDoubleData m_interpolationWorldTransform; "
	 "kxVector3DoubleData m_interpolationLinearVelocity; "
	 "kxVector3DoubleData m_interpolationAngularVelocity; kxVector3DoubleData m_anisotropicFriction; "
	 "double m_contactProcessingThreshold; double m_deactivationTime; double m_friction; "
	 "double m_restitution; double m_hitFraction; double m_ccdSweptSphereRadius; "
	 "double m_ccdMotionThreshold; int m_hasAnisotropicFriction; int m_collisionFlags; "
	 "int m_islandTag1; int m_companionId; int m_activationState1; int m_internalType; "
	 "int m_checkCollideWith; char m_padding[4];"},
	{"kxCollisionObjectFloatData",
	 "void *m_broadphaseHandle; void *m_collisionShape; kxCollisionShapeData *m_rootCollisionShape; "
	 "char *m_name; kxTransformFloatData m_worldTransform; "
	 "kxTransformFloatData m_interpolationWorldTransform; "
	 "kxVector3FloatData m_interpolationLinearVelocity; "
	 "kxVector3FloatData m_interpolationAngularVelocity; kxVector3FloatData m_anisotropicFriction; "
	 "float m_contactProcessingThreshold; float m_deactivationTime; float m_friction; "
	 "float m_restitution; float m_hitFraction; float m_ccdSweptSphereRadius; "
	 "float m_ccdMotionThreshold; int m_hasAnisotropicFriction; int m_collisionFlags; "
	 "int m_islandTag1; int m_companionId; int m_activationState1; int m_internalType; "
	 "int m_checkCollideWith;"},
	{"kxRigidBodyFloatData",
	 "kxCollisionObjectFloatData m_collisionObjectData; kxMatrix3x3FloatData m_invInertiaTensorWorld; "
	 "kxVector3FloatData m_linearVelocity; kxVector3FloatData m_angularVelocity; "
	 "kxVector3FloatData m_angularFactor; kxVector3FloatData m_linearFactor; "
	 "kxVector3FloatData m_gravity; kxVector3FloatData m_gravity_acceleration; "
	 "kxVector3FloatData m_invInertiaLocal; kxVector3FloatData m_totalForce; "
	 "kxVector3FloatData m_totalTorque; float m_inverseMass; float m_linearDamping; "
	 "float m_angularDamping; float m_additionalDampingFactor; "
	 "float m_additionalLinearDampingThresholdSqr; float m_additionalAngularDampingThresholdSqr; "
	 "float m_additionalAngularDampingFactor; float m_linearSleepingThreshold; "
	 "float m_angularSleepingThreshold; int m_additionalDamping;"},
	{"kxRigidBodyDoubleData",
	 "kxCollisionObjectDoubleData m_collisionObjectData; "
	 "kxMatrix3x3DoubleData m_invInertiaTensorWorld; kxVector3DoubleData m_linearVelocity; "
	 "kxVector3DoubleData m_angularVelocity; kxVector3DoubleData m_angularFactor; "
	 "kxVector3DoubleData m_linearFactor; kxVector3DoubleData m_gravity; "
	 "kxVector3DoubleData m_gravity_acceleration; kxVector3DoubleData m_invInertiaLocal; "
	 "kxVector3DoubleData m_totalForce; kxVector3DoubleData m_totalTorque; double m_inverseMass; "
	 "double m_linearDamping; double m_angularDamping; double m_additionalDampingFactor; "
	 "double m_additionalLinearDampingThresholdSqr; double m_additionalAngularDampingThresholdSqr; "
	 "double m_additionalAngularDampingFactor; double m_linearSleepingThreshold; "
	 "double m_angularSleepingThreshold; int m_additionalDamping; char m_padding[4];"},
	{"kxConstraintInfo1",
	 "int m_numConstraintRows; int nub;"},
	{"kxTypedConstraintData",
	 "kxRigidBodyData *m_rbA; kxRigidBodyData *m_rbB; char *m_name; int m_objectType; "
	 "int m_userConstraintType; int m_userConstraintId; int m_needsFeedback; float m_appliedImpulse; "
	 "float m_dbgDrawSize; int m_disableCollisionsBetweenLinkedBodies; "
	 "int m_overrideNumSolverIterations; float m_breakingImpulseThreshold; int m_isEnabled;"},
	{"kxPoint2PointConstraintFloatData",
	 "kxTypedConstraintData m_typeConstraintData; kxVector3FloatData m_pivotInA; "
	 "kxVector3FloatData m_pivotInB;"},
	{"kxPoint2PointConstraintDoubleData",
	 "kxTypedConstraintData m_typeConstraintData; kxVector3DoubleData m_pivotInA; "
	 "kxVector3DoubleData m_pivotInB;"},
	{"kxHingeConstraintDoubleData",
	 "kxTypedConstraintData m_typeConstraintData; kxTransformDoubleData m_rbAFrame; "
	 "kxTransformDoubleData m_rbBFrame; int m_useReferenceFrameA; int m_angularOnly; "
	 "int m_enableAngularMotor; float m_motorTargetVelocity; float m_maxMotorImpulse; "
	 "float m_lowerLimit; float m_upperLimit; float m_limitSoftness; float m_biasFactor; "
	 "float m_relaxationFactor;"},
	{"kxHingeConstraintFloatData",
	 "kxTypedConstraintData m_typeConstraintData; kxTransformFloatData m_rbAFrame; "
	 "kxTransformFloatData m_rbBFrame; int m_useReferenceFrameA; int m_angularOnly; "
	 "int m_enableAngularMotor; float m_motorTargetVelocity; float m_maxMotorImpulse; "
	 "float m_lowerLimit; float m_upperLimit; float m_limitSoftness; float m_biasFactor; "
	 "float m_relaxationFactor;"},
	{"kxConeTwistConstraintData",
	 "kxTypedConstraintData m_typeConstraintData; kxTransformFloatData m_rbAFrame; "
	 "kxTransformFloatData m_rbBFrame; float m_swingSpan1; float m_swingSpan2; float m_twistSpan; "
	 "float m_limitSoftness; float m_biasFactor; float m_relaxationFactor; float m_damping; "
	 "char m_pad[4];"},
	{"kxGeneric6DofConstraintData",
	 "kxTypedConstraintData m_typeConstraintData; kxTransformFloatData m_rbAFrame; "
	 "kxTransformFloatData m_rbBFrame; kxVector3FloatData m_linearUpperLimit; "
	 "kxVector3FloatData m_linearLowerLimit; kxVector3FloatData m_angularUpperLimit; "
	 "kxVector3FloatData m_angularLowerLimit; int m_useLinearReferenceFrameA; "
	 "int m_useOffsetForConstraintFrame;"},
	{"kxGeneric6DofSpringConstraintData",
	 "kxGeneric6DofConstraintData m_6dofData; int m_springEnabled[6]; float m_equilibriumPoint[6]; "
	 "float m_springStiffness[6]; float m_springDamping[6];"},
	{"kxSliderConstraintData",
	 "kxTypedConstraintData m_typeConstraintData; kxTransformFloatData m_rbAFrame; "
	 "kxTransformFloatData m_rbBFrame; float m_linearUpperLimit; float m_linearLowerLimit; "
	 "float m_angularUpperLimit; float m_angularLowerLimit; int m_useLinearReferenceFrameA; "
	 "int m_useOffsetForConstraintFrame;"},
	{"SoftBodyMaterialData",
	 "float m_linearStiffness; float m_angularStiffness; float m_volumeStiffness; int m_flags;"},
	{"SoftBodyNodeData",
	 "SoftBodyMaterialData *m_material; kxVector3FloatData m_position; "
	 "kxVector3FloatData m_previousPosition; kxVector3FloatData m_velocity; "
	 "kxVector3FloatData m_accumulatedForce; kxVector3FloatData m_normal; float m_inverseMass; "
	 "float m_area; int m_attach; int m_pad;"},
	{"SoftBodyLinkData",
	 "SoftBodyMaterialData *m_material; int m_nodeIndices[2]; float m_restLength; int m_bbending;"},
	{"SoftBodyFaceData",
	 "kxVector3FloatData m_normal; SoftBodyMaterialData *m_material; int m_nodeIndices[3]; "
	 "float m_restArea;"},
	{"SoftBodyTetraData",
	 "kxVector3FloatData m_c0[4]; SoftBodyMaterialData *m_material; int m_nodeIndices[4]; "
	 "float m_restVolume; float m_c1; float m_c2;"},
	{"SoftRigidAnchorData",
	 "kxMatrix3x3FloatData m_c0; kxVector3FloatData m_c1; kxVector3FloatData m_localFrame; "
	 "kxRigidBodyData *m_rigidBody; int m_nodeIndex; float m_c2;"},
	{"SoftBodyConfigData",
	 "int m_aeroModel; float m_baumgarte; float m_damping; float m_drag; float m_lift; "
	 "float m_pressure; float m_volume; float m_dynamicFriction; float m_poseMatch; "
	 "float m_rigidContactHardness; float m_kineticContactHardness; float m_softContactHardness; "
	 "float m_anchorHardness; float m_softRigidClusterHardness; float m_softKineticClusterHardness; "
	 "float m_softSoftClusterHardness; float m_softRigidClusterImpulseSplit; "
	 "float m_softKineticClusterImpulseSplit; float m_softSoftClusterImpulseSplit; float m_maxVolume; "
	 "float m_timeScale; int m_velocityIterations; int m_positionIterations; int m_driftIterations; "
	 "int m_clusterIterations; int m_collisionFlags;"},
	{"SoftBodyPoseData",
	 "kxMatrix3x3FloatData m_rot; kxMatrix3x3FloatData m_scale; kxMatrix3x3FloatData m_aqq; "
	 "kxVector3FloatData m_com; kxVector3FloatData *m_positions; float *m_weights; "
	 "int m_numPositions; int m_numWeights; int m_bvolume; int m_bframe; float m_restVolume; "
	 "int m_pad;"},
	{"SoftBodyClusterData",
	 "kxTransformFloatData m_framexform; kxMatrix3x3FloatData m_locii; kxMatrix3x3FloatData m_invwi; "
	 "kxVector3FloatData m_com; kxVector3FloatData m_vimpulses[2]; kxVector3FloatData m_dimpulses[2]; "
	 "kxVector3FloatData m_lv; kxVector3FloatData m_av; kxVector3FloatData *m_framerefs; "
	 "int *m_nodeIndices; float *m_masses; int m_numFrameRefs; int m_numNodes; int m_numMasses; "
	 "float m_idmass; float m_imass; int m_nvimpulses; int m_ndimpulses; float m_ndamping; "
	 "float m_ldamping; float m_adamping; float m_matching; float m_maxSelfCollisionImpulse; "
	 "float m_selfCollisionImpulseFactor; int m_containsAnchor; int m_collide; int m_clusterIndex;"},
	{"kxSoftBodyJointData",
	 "void *m_bodyA; void *m_bodyB; kxVector3FloatData m_refs[2]; float m_cfm; float m_erp; "
	 "float m_split; int m_delete; kxVector3FloatData m_relPosition[2]; int m_bodyAtype; "
	 "int m_bodyBtype; int m_jointType; int m_pad;"},
	{"kxSoftBodyFloatData",
	 "kxCollisionObjectFloatData m_collisionObjectData; SoftBodyPoseData *m_pose; "
	 "SoftBodyMaterialData **m_materials; SoftBodyNodeData *m_nodes; SoftBodyLinkData *m_links; "
	 "SoftBodyFaceData *m_faces; SoftBodyTetraData *m_tetrahedra; SoftRigidAnchorData *m_anchors; "
	 "SoftBodyClusterData *m_clusters; kxSoftBodyJointData *m_joints; int m_numMaterials; "
	 "int m_numNodes; int m_numLinks; int m_numFaces; int m_numTetrahedra; int m_numAnchors; "
	 "int m_numClusters; int m_numJoints; SoftBodyConfigData m_config;"},
};
// clang-format on
const int kNumStructures = int(sizeof(kStructures) / sizeof(kStructures[0]));
// The builder's arrays are sized by the KX_CATALOGUE constants while its loops run to
// kNumStructures, so the counts must agree. Adding a structure means raising the constants as
// well.
static_assert(kNumStructures == KX_CATALOGUE_NUM_STRUCTURES, "catalogue structure count");
// The extra 1 is kPointerOnlyType, which takes the last type index: 10 + 61 + 1 = 72 types, so it
// sits at 71.
static_assert(kNumScalarTypes + kNumStructures + 1 == KX_CATALOGUE_NUM_TYPES, "catalogue type count");

// Bounds distinct names, not fields: a spelling shared by several structures takes one slot. When
// the slots run out, internName returns -1 and the build fails.
const int kMaxNames = 512;
// Bounds the fields of all structures together, since they share one pair of arrays.
const int kMaxFields = 1024;
// Room to spare, so that a drifting table shows up as a wrong length.
const int kCapacity = 3 * KX_CATALOGUE_LENGTH / 2;

// Encodes the tables above into catalogue bytes. Type lengths follow from the
// field lists, so every structure is consistent with its fields by
// construction. Any inconsistency (unknown type, a structure used by value
// before it is defined, overflow) leaves the catalogue empty.
class CatalogueBuilder
{
public:
	unsigned char m_bytes[kCapacity];
	// Serves as the write position during the build and as the final size afterwards. After a
	// failed build it is the only public sign of the failure.
	int m_length = 0;

	// Runs the whole build, so a constructed object either holds a complete catalogue or reports
	// length 0. In the second case m_bytes may still contain a partial catalogue, so readers have
	// to go by m_length.
	CatalogueBuilder()
	{
		std::memset(m_bytes, 0, sizeof(m_bytes));
		if (!build())
			m_length = 0;
	}

private:
	// Points at the string literals of the tables; nothing is copied. build fills all slots before
	// parsing starts, because findType reads every one of them on a miss.
	const char* m_typeNames[KX_CATALOGUE_NUM_TYPES];
	int m_typeLengths[KX_CATALOGUE_NUM_TYPES];  // -1 until a structure's fields are known

	// Offsets into m_bytes, so the NAME section being written doubles as the lookup store for
	// names already seen. The array index is the name index that goes into the STRC section.
	int m_nameOffsets[kMaxNames];
	// Excludes the terminating zero, so that a stored name can be compared with an unterminated
	// piece of a field list.
	int m_nameLengths[kMaxNames];
	int m_numNames = 0;

	// Holds the fields of all structures end to end in catalogue order; m_numFieldsOf tells where
	// one structure stops and the next begins.
	int16_t m_fieldTypes[kMaxFields];
	int16_t m_fieldNames[kMaxFields];
	int m_numFieldsOf[KX_CATALOGUE_NUM_STRUCTURES];
	int m_numFields = 0;

	// Set by the first write that does not fit and never cleared, because a later, shorter write
	// could still fit and would hide the gap.
	bool m_overflow = false;

	// Drops a write that does not fit as a whole and leaves m_length alone. Callers therefore need
	// not test each write; m_overflow carries the failure to the end of build.
	void putBytes(const void* data, int count)
	{
		if (m_length + count > kCapacity)
		{
			m_overflow = true;
			return;
		}
		std::memcpy(m_bytes + m_length, data, size_t(count));
		m_length += count;
	}
	// Copies exactly four characters and leaves out the literal's terminating zero, so a tag must
	// have at least four.
	void putTag(const char* tag) { putBytes(tag, 4); }
	void putInt16(int value)
	{
		// Shifts make the byte order little-endian on any host: 300 becomes 0x2c, 0x01. Only the
		// low 16 bits are kept, and a value above 32767 would come back negative from
		// kxSnapshotCatalogue::readInt16.
		const unsigned char b[2] = {uint8_t(value & 0xff), uint8_t((value >> 8) & 0xff)};
		putBytes(b, 2);
	}
	void putInt32(int value)
	{
		// Going through unsigned keeps the sign out of the shifts, so a negative value is written
		// as its two's complement bytes.
		const uint32_t v = uint32_t(value);
		const unsigned char b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
		putBytes(b, 4);
	}
	// Overwrites four bytes written earlier by moving the write position back for one putInt32.
	// The four bytes must lie below the current m_length, and without restoring it the next
	// section would overwrite the names.
	void patchInt32(int offset, int value)
	{
		const int end = m_length;
		m_length = offset;
		putInt32(value);
		m_length = end;
	}
	void padTo4()
	{
		static const unsigned char zeros[3] = {0, 0, 0};
		// The outer mask turns 4 into 0 when the length is already aligned: length 13 gets 3
		// bytes, 14 gets 2 and 16 gets none.
		putBytes(zeros, (4 - (m_length & 3)) & 3);
	}

	// Takes a length because name points into the middle of a field list and is not terminated
	// there. Comparing lengths as well stops a name from matching a longer type that merely begins
	// with it. Returns -1 for an unknown type.
	int findType(const char* name, int length) const
	{
		for (int i = 0; i < KX_CATALOGUE_NUM_TYPES; i++)
			if (int(std::strlen(m_typeNames[i])) == length && std::strncmp(m_typeNames[i], name, size_t(length)) == 0)
				return i;
		return -1;
	}

	// Index of a field name, appended to the NAME section on first use.
	int internName(const char* name, int length)
	{
		// The whole spelling is the key, so "m_pad" and "m_pad[4]" are separate entries. The
		// field's type is not part of it: "m_floats[4]" serves both the float and the double
		// vector.
		for (int i = 0; i < m_numNames; i++)
			if (m_nameLengths[i] == length && std::memcmp(m_bytes + m_nameOffsets[i], name, size_t(length)) == 0)
				return i;
		if (m_numNames == kMaxNames)
			return -1;
		// Must be taken before the bytes are appended, since putBytes moves m_length.
		m_nameOffsets[m_numNames] = m_length;
		m_nameLengths[m_numNames] = length;
		putBytes(name, length);
		putBytes("", 1);
		return m_numNames++;
	}

	// Bytes a field covers: its element length times its array dimensions.
	static int fieldLength(const char* name, int length, int elementLength)
	{
		// For a pointer the element length is ignored. addFields relies on this, as the type
		// pointed to may not have a length yet.
		const bool isPointer = name[0] == '*';
		int count = 1;
		for (int i = 0; i < length; i++)
		{
			if (name[i] != '[')
				continue;
			int dimension = 0;
			// Stops on the closing bracket, which the outer loop then steps over, so further
			// brackets multiply in turn. "m_el[3]" with 16-byte elements gives 3 * 16 = 48.
			for (i++; i < length && name[i] >= '0' && name[i] <= '9'; i++)
				dimension = dimension * 10 + (name[i] - '0');
			count *= dimension;
		}
		return (isPointer ? kPointerFieldLength : elementLength) * count;
	}

	// Parses one structure's "type name;" list into the field arrays and
	// fixes its type length.
	bool addFields(int structureIndex)
	{
		const int typeIndex = kNumScalarTypes + structureIndex;
		int total = 0;
		int count = 0;
		// Each pass consumes one entry including its semicolon. "int m_size; int m_capacity; void
		// *m_data;" takes three passes and totals 4 + 4 + 4 = 12 bytes.
		for (const char* p = kStructures[structureIndex].m_fields; *p;)
		{
			while (*p == ' ')
				p++;
			const char* type = p;
			while (*p && *p != ' ')
				p++;
			const int typeLength = int(p - type);
			while (*p == ' ')
				p++;
			const char* name = p;
			while (*p && *p != ';')
				p++;
			const int nameLength = int(p - name);
			// Refuses a last entry without its semicolon, where stepping on would move p past the
			// end of the string, and an entry without a name.
			if (*p != ';' || nameLength == 0)
				return false;
			p++;

			const int fieldType = findType(type, typeLength);
			// May append to the NAME section as a side effect, so nothing else can be written to
			// the buffer while field lists are being parsed.
			const int fieldName = internName(name, nameLength);
			if (fieldType < 0 || fieldName < 0 || m_numFields == kMaxFields)
				return false;
			const bool isPointer = name[0] == '*';
			// A field held by value needs its type's length now, and that is still -1 for a
			// structure not yet parsed. Pointer fields skip the test, which lets
			// kxTriangleMeshShapeData point to kxTriangleInfoMapData further down the table.
			if (!isPointer && m_typeLengths[fieldType] < 0)
				return false;
			total += fieldLength(name, nameLength, m_typeLengths[fieldType]);
			m_fieldTypes[m_numFields] = int16_t(fieldType);
			m_fieldNames[m_numFields] = int16_t(fieldName);
			m_numFields++;
			count++;
		}
		m_numFieldsOf[structureIndex] = count;
		// Stored only after the loop, so that a structure holding itself by value still finds -1
		// and is refused.
		m_typeLengths[typeIndex] = total;
		// An empty field list counts as a failure.
		return count > 0;
	}

	// Writes the sections in file order. The type tables are filled first because addFields looks
	// types up in them, and all parsing happens inside the NAME section because it yields the
	// names. TLEN and STRC can only follow once every structure has been parsed. Returns false on
	// the first bad field list, or at the end if a write did not fit.
	bool build()
	{
		for (int i = 0; i < kNumScalarTypes; i++)
		{
			m_typeNames[i] = kScalarTypes[i].m_name;
			m_typeLengths[i] = kScalarTypes[i].m_length;
		}
		for (int i = 0; i < kNumStructures; i++)
		{
			m_typeNames[kNumScalarTypes + i] = kStructures[i].m_typeName;
			m_typeLengths[kNumScalarTypes + i] = -1;
		}
		m_typeNames[KX_CATALOGUE_NUM_TYPES - 1] = kPointerOnlyType;
		// Zero rather than -1, because this value goes into TLEN as it stands and
		// kxSnapshotCatalogue::parse rejects negative lengths.
		m_typeLengths[KX_CATALOGUE_NUM_TYPES - 1] = 0;

		putTag("SDNA");
		putTag("NAME");
		// The number of distinct names is known only after all field lists are parsed, yet it
		// precedes them in the file. A zero holds its place, at offset 8 after the two tags, until
		// patchInt32 fills it in.
		const int nameCountOffset = m_length;
		putInt32(0);
		for (int i = 0; i < kNumStructures; i++)
			if (!addFields(i))
				return false;
		patchInt32(nameCountOffset, m_numNames);
		padTo4();

		putTag("TYPE");
		putInt32(KX_CATALOGUE_NUM_TYPES);
		// The added 1 includes the terminating zero, by which a reader finds where each name ends.
		for (int i = 0; i < KX_CATALOGUE_NUM_TYPES; i++)
			putBytes(m_typeNames[i], int(std::strlen(m_typeNames[i])) + 1);
		padTo4();

		putTag("TLEN");
		// No -1 is left here, since each successful addFields call has set its structure's length.
		// The 72 entries take 144 bytes, so the padding after them is empty at this count.
		for (int i = 0; i < KX_CATALOGUE_NUM_TYPES; i++)
			putInt16(m_typeLengths[i]);
		padTo4();

		putTag("STRC");
		putInt32(kNumStructures);
		// Runs on across structures because their fields lie end to end; restarting it would give
		// each structure the fields of the first.
		int field = 0;
		for (int i = 0; i < kNumStructures; i++)
		{
			// An entry takes 4 bytes plus 4 per field, so PointerArray with its three fields
			// occupies 16.
			putInt16(kNumScalarTypes + i);
			putInt16(m_numFieldsOf[i]);
			for (int f = 0; f < m_numFieldsOf[i]; f++, field++)
			{
				putInt16(m_fieldTypes[field]);
				putInt16(m_fieldNames[field]);
			}
		}
		// The single place where dropped writes turn into a failed build.
		return !m_overflow;
	}
};

// A function-local static is built on the first call, so even a caller running during static
// initialisation gets a finished catalogue. Both accessors share this object, which keeps bytes
// and length consistent.
const CatalogueBuilder& builtInCatalogue()
{
	static const CatalogueBuilder catalogue;
	return catalogue;
}
}  // namespace

// The pointer is not null even after a failed build, and the data contains zero bytes, so it must
// be used together with kxGetBuiltInCatalogueLength.
const unsigned char* kxGetBuiltInCatalogue() { return builtInCatalogue().m_bytes; }

// This is the length counted while building, not the constant, so comparing it with
// KX_CATALOGUE_LENGTH reveals a table that has drifted. 0 means the build failed.
int kxGetBuiltInCatalogueLength() { return builtInCatalogue().m_length; }
