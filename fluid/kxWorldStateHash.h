#ifndef KX_WORLD_STATE_HASH_H
#define KX_WORLD_STATE_HASH_H

// A fingerprint of a fluid world's state, so that two runs can be compared
// bit for bit: 32-bit FNV-1a over the float bits of every rigid body's
// position, orientation (basis rows), linear and angular velocity, in the
// world's object order, followed by each fluid's height hash
// (kxHfFluid::hashState) and its x and z velocities, in the world's fluid
// order. Equal states give equal hashes; any changed bit (including
// 0 against -0) almost surely changes it.

class kxHfFluidRigidDynamicsWorld;

unsigned int kxHashWorldState(const kxHfFluidRigidDynamicsWorld& world);

#endif
