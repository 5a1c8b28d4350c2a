#ifndef KX_QUICKPROF_H
#define KX_QUICKPROF_H

// Hierarchical wall-clock profiler. Engine stages open named scopes
// (KX_PROFILE("name") with a string literal); nested scopes form a tree of
// nodes under CProfileManager::Root. A node is identified by its name
// POINTER under its parent, so two literals with equal text are two nodes.
// Only the outermost entry of a recursively entered node is timed. All state
// is global and single-threaded. Times are milliseconds unless stated.

#include "foundation/kxClock.h"

class CProfileNode
{
protected:
	const char* Name;
	int TotalCalls;
	float TotalTime;
	unsigned int StartTime;  // microseconds on the profile clock, outermost entry
	int RecursionCounter;

	CProfileNode* Parent;
	CProfileNode* Child;  // most recently created child
	CProfileNode* Sibling;
	void* m_userPtr;

public:
	CProfileNode(const char* name, CProfileNode* parent);
	// Destroys the child chain and the sibling chain (the whole subtree and all later siblings).
	~CProfileNode();

	CProfileNode(const CProfileNode&) = delete;
	CProfileNode& operator=(const CProfileNode&) = delete;

	// The child named by this pointer, created at the head of the child list if absent.
	CProfileNode* Get_Sub_Node(const char* name);

	CProfileNode* Get_Parent() { return Parent; }
	CProfileNode* Get_Sibling() { return Sibling; }
	CProfileNode* Get_Child() { return Child; }

	void CleanupMemory();
	// Zeroes calls and time of this node, its subtree and its later siblings; keeps the nodes.
	void Reset();
	void Call();
	// True when the outermost entry has returned.
	bool Return();

	const char* Get_Name() const { return Name; }
	int Get_Total_Calls() const { return TotalCalls; }
	float Get_Total_Time() const { return TotalTime; }
	int Get_Recursion_Counter() const { return RecursionCounter; }
	void* GetUserPointer() const { return m_userPtr; }
	void SetUserPointer(void* ptr) { m_userPtr = ptr; }
};

// Walks the children of one node ("current parent"); the current child is the cursor.
class CProfileIterator
{
protected:
	CProfileNode* CurrentParent;
	CProfileNode* CurrentChild;

public:
	explicit CProfileIterator(CProfileNode* start);

	void First();
	void Next();
	bool Is_Done();
	bool Is_Root() { return CurrentParent->Get_Parent() == nullptr; }

	// Makes child 'index' (counted from the first) the current parent; an
	// index past the last child leaves the parent unchanged with no current child.
	void Enter_Child(int index);
	// Moves up one level (stays at the root) and rewinds to the first child.
	void Enter_Parent();

	const char* Get_Current_Name() { return CurrentChild->Get_Name(); }
	int Get_Current_Total_Calls() { return CurrentChild->Get_Total_Calls(); }
	float Get_Current_Total_Time() { return CurrentChild->Get_Total_Time(); }
	void* Get_Current_UserPointer() { return CurrentChild->GetUserPointer(); }
	void Set_Current_UserPointer(void* ptr) { CurrentChild->SetUserPointer(ptr); }

	const char* Get_Current_Parent_Name() { return CurrentParent->Get_Name(); }
	int Get_Current_Parent_Total_Calls() { return CurrentParent->Get_Total_Calls(); }
	float Get_Current_Parent_Total_Time() { return CurrentParent->Get_Total_Time(); }
};

class CProfileManager
{
public:
	static void Start_Profile(const char* name);
	static void Stop_Profile();

	// Destroys every node below the root.
	static void CleanupMemory() { Root.CleanupMemory(); }

	// Restarts the profile clock, zeroes the tree (nodes are kept), enters the
	// root once and restarts the frame count.
	static void Reset();
	static void Increment_Frame_Counter() { FrameCounter++; }
	static int Get_Frame_Count_Since_Reset() { return FrameCounter; }
	static float Get_Time_Since_Reset();

	static CProfileIterator* Get_Iterator() { return new CProfileIterator(&Root); }
	static void Release_Iterator(CProfileIterator* iterator) { delete iterator; }

	static CProfileNode* Get_Root() { return &Root; }
	static CProfileNode* Get_Current_Node() { return CurrentNode; }

	// Microseconds on the profile clock, the time base of every profile figure.
	static unsigned int Get_Ticks();

	// Text report of the children of the iterator's parent and, recursively,
	// of their subtrees, indented by 'spacing' dots, to standard output.
	static void dumpRecursive(CProfileIterator* profileIterator, int spacing);
	static void dumpAll();

private:
	static CProfileNode Root;
	static CProfileNode* CurrentNode;
	static int FrameCounter;
	static unsigned int ResetTime;
};

// Opens a profile scope for its lifetime; 'name' must outlive the profiler
// (a string literal).
class CProfileScope
{
public:
	explicit CProfileScope(const char* name) { CProfileManager::Start_Profile(name); }
	~CProfileScope() { CProfileManager::Stop_Profile(); }

	CProfileScope(const CProfileScope&) = delete;
	CProfileScope& operator=(const CProfileScope&) = delete;
};

#define KX_PROFILE_CONCAT_INNER(a, b) a##b
#define KX_PROFILE_CONCAT(a, b) KX_PROFILE_CONCAT_INNER(a, b)
// Profiles the rest of the enclosing block under 'name' (a string literal).
#define KX_PROFILE(name) CProfileScope KX_PROFILE_CONCAT(kxProfileScope, __LINE__)(name)

#endif
