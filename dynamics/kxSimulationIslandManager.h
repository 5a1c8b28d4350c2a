#ifndef KX_SIMULATION_ISLAND_MANAGER_H
#define KX_SIMULATION_ISLAND_MANAGER_H

// Partitions the world's moving bodies into simulation islands: bodies whose
// broadphase boxes overlap, or that the world unites because an enabled
// joint connects them, share an island. Static and kinematic objects never
// join one. An island sleeps only when every member is ready to, and islands
// are the unit handed to the constraint solver.
//
// Per step: updateActivationState numbers the moving objects and unites the
// touching ones, the world unites joined ones, storeIslandActivationState
// writes each object's island id (its set's root) into m_islandTag1, and
// buildAndProcessIslands decides sleeping and hands each awake island with
// its manifolds to the callback.

#include "dynamics/kxUnionFind.h"
#include "foundation/kxAlignedObjectArray.h"

class kxCollisionObject;
class kxCollisionWorld;
class kxDispatcher;
class kxPersistentManifold;

class kxSimulationIslandManager
{
	kxUnionFind m_unionFind;
	// A manifold taking part in this step's solve, with its island id read once.
	struct IslandManifold
	{
		int m_islandId;
		kxPersistentManifold* m_manifold;
	};
	// The manifolds taking part in this step's solve, in the dispatcher's order.
	kxAlignedObjectArray<IslandManifold> m_islandManifolds;
	// Those of them with contacts, in island order, and their island ids.
	kxAlignedObjectArray<kxPersistentManifold*> m_islandmanifold;
	kxAlignedObjectArray<int> m_islandmanifoldIds;
	// Scratch: the objects of one island.
	kxAlignedObjectArray<kxCollisionObject*> m_islandBodies;
	// True: solve island by island; false: everything in one call.
	bool m_splitIslands;
	// Scratch of validate (which objects it has met), kept so that checking
	// every step allocates nothing once the world has stopped growing.
	mutable kxAlignedObjectArray<bool> m_validationCounted;

public:
	KX_DECLARE_ALIGNED_ALLOCATOR()

	// Receiver of one island (islandId -1: everything in one call, unsplit).
	struct IslandCallback
	{
		virtual ~IslandCallback() {}
		virtual void processIsland(kxCollisionObject** bodies, int numBodies, kxPersistentManifold** manifolds,
								   int numManifolds, int islandId) = 0;
	};

	kxSimulationIslandManager();
	virtual ~kxSimulationIslandManager();

	// Numbers the moving objects (m_islandTag1 = 0, 1, ...), resets every
	// object's companion id and hit fraction, and unites touching objects.
	virtual void updateActivationState(kxCollisionWorld* colWorld, kxDispatcher* dispatcher);
	// Moving objects get their island's root as tag; static and kinematic ones -1.
	virtual void storeIslandActivationState(kxCollisionWorld* world);

	void initUnionFind(int n) { m_unionFind.reset(n); }
	kxUnionFind& getUnionFind() { return m_unionFind; }
	// Unites the islands of every overlapping broadphase pair whose objects both merge islands.
	void findUnions(kxDispatcher* dispatcher, kxCollisionWorld* colWorld);

	// Sorts the islands, puts islands without an awake member to sleep, wakes
	// the rest as a whole, and collects the manifolds to solve.
	void buildIslands(kxDispatcher* dispatcher, kxCollisionWorld* colWorld);
	void buildAndProcessIslands(kxDispatcher* dispatcher, kxCollisionWorld* colWorld, IslandCallback* callback);

	// True when the islands last built still describe the world: every
	// moving object is counted exactly once, under its own island id, in
	// sorted runs; static and kinematic objects are in none; two moving
	// bodies sharing a manifold share an island, and sleep or wake together.
	// Valid between steps until bodies are added, removed or woken by hand;
	// checked after every island build when the build checks assertions.
	bool validate(kxDispatcher* dispatcher, const kxCollisionWorld* colWorld) const;

	bool getSplitIslands() const { return m_splitIslands; }
	void setSplitIslands(bool doSplitIslands) { m_splitIslands = doSplitIslands; }
};

#endif
