#pragma once
// The compiled form of a bound expression tree: the operator nodes whose operators declare a
// kernel become typed steps over a register array, chosen once from the operand types; every
// other node (variables, constants, functions, operators without a kernel) stays a leaf the
// program asks for its value through the tree. Results, null and invalid rules, the order in
// which operands are evaluated and the errors are those of the tree; only the intermediate
// values live in registers instead of the nodes, and the root's value object receives the
// result. A program whose leaves are constants and bound variables alone also runs on other
// threads at the same time, each on registers of its own (KXPProgram::Scratch).
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class CKXPCustomNode;
class CKXPCustomData;
class CKXPVarNode;
class KXPVarSource;
class KXPVarReader;
struct IKXPDataTypeCenter;

// Kernels an operator may declare through CKXPFunctionBase::programKernel. F: Float operands
// read as asFloat; I: Integer read as asInteger (Multiply as asInt64); L: Int64 read as asInt64;
// D: DateTime read as asFloat (equality within a millisecond); B: Boolean read as asBoolean.
// Comparisons and And/Or give Boolean results; IIF's and Case's kernels are named by their result.
enum KXPKernel : int32_t {
    kxkNone = 0,
    kxkAddF, kxkSubF, kxkMulF, kxkDivF, kxkNegF, kxkPosF,
    kxkAddI, kxkSubI, kxkMulI, kxkNegI, kxkPosI,
    kxkAddL, kxkSubL, kxkMulL, kxkNegL, kxkPosL,
    kxkEqF, kxkNeF, kxkGtF, kxkGeF, kxkLtF, kxkLeF,
    kxkEqD, kxkNeD, kxkGeD, kxkLeD,
    kxkEqI, kxkNeI, kxkGtI, kxkGeI, kxkLtI, kxkLeI,
    kxkEqL, kxkNeL, kxkGtL, kxkGeL, kxkLtL, kxkLeL,
    kxkEqB, kxkNeB,
    kxkAnd, kxkOr,
    kxkIifF, kxkIifI, kxkIifL, kxkIifB,
    kxkCaseF, kxkCaseI, kxkCaseL, kxkCaseB,
    kxkCount
};

// How a Case kernel's selector and match values are compared: F Float (within its tolerance),
// I Integer, L Int64, B Boolean, D DateTime (within a millisecond). A Case member declares its
// kernel with the comparison as kxpCaseKernel(kernel, selector).
enum KXPCaseCompare : int32_t { kxcFloat = 1, kxcInteger, kxcInt64, kxcBoolean, kxcDateTime };
constexpr int32_t kxpCaseKernel(int32_t kernel, int32_t selector) { return kernel | selector << 8; }

// Every compiled program made before this call compiles again before it runs next: a node it
// reads changed its operands, operator or value object, or an operator changed its centre.
void kxpProgramsOutdated();
// Counts kxpProgramsOutdated calls; a program is current while it has not moved.
extern std::atomic<uint64_t> g_kxpProgramGeneration;

class KXPProgram {
public:
    // What a register's last step did, and how a kernel reads its operands (the getter the
    // tree's operator calls: asFloat, asInteger, asInt64 or asBoolean).
    enum Action : uint8_t { actValue = 0, actNull = 1, actInvalid = 2 };
    enum Read : uint8_t { rdFloat = 1, rdInteger = 2, rdInt64 = 3, rdBoolean = 4 };

    // The program of the tree under root, or null when the root itself has no kernel (the
    // tree is as fast) or the tree is too deep. Variables source binds are read through the
    // reader run is given, the others through their nodes.
    static std::unique_ptr<KXPProgram> compile(CKXPCustomNode *root, KXPVarSource *source = nullptr);
    ~KXPProgram();

    // False once a node the program reads has changed; such a program must not run.
    bool current() const { return m_generation == g_kxpProgramGeneration.load(std::memory_order_relaxed); }
    // Evaluates the tree; the root's value object holds the result. Raises what the tree raises.
    void run(KXPVarReader *reader = nullptr);

    class Scratch;
    // Whether every step reads registers, plain constants and bound variables alone: such a
    // program runs on several threads at once, each with a scratch of its own.
    bool shareable() const { return m_shareable; }
    // Runs a shareable program on scratch's registers; the result goes to scratch.result() and
    // nothing of the tree is written. False as soon as the reader leaves a variable to its node:
    // the caller evaluates through nodes of its own. Raises what the tree raises.
    bool runShared(KXPVarReader *reader, Scratch &scratch) const;

    // The number of steps and of kernel steps (for tests).
    int stepCount() const { return m_steps.empty() ? 0 : int(m_steps.size()) - 1; }
    int kernelCount() const { return m_kernels; }

    struct Reg {
        union {
            double f;
            int64_t i;
        };
        uint8_t type;       // edtFloat, edtInteger, edtInt64 or edtBoolean (i is 0 or 1)
        uint8_t action;     // an Action
    };

    // A plain constant, read into its register before the steps run.
    struct Constant {
        CKXPCustomData *data;
        int32_t dst;        // byte offset of the register
        uint8_t read;
        uint8_t dataKind;
    };

private:
    // A step as it is compiled: registers and steps by index, until the program is final.
    struct Draft {
        uint8_t code;
        uint8_t read;       // leaves: how the value object is read
        uint8_t dataKind;   // leaves: the value object's final class
        uint8_t varType;    // bound variables: the node's type
        int32_t slot;       // bound variables: the source's slot
        int32_t dst;
        int32_t a;
        int32_t b;
        // When this step's result is invalid, so is skipReg's, and the run goes on at skipTo
        // (the right operand of a binary kernel is not evaluated after an invalid left one).
        int32_t skipTo;
        int32_t skipReg;
        CKXPCustomNode *node;
        CKXPCustomNode *constant; // a right operand the kernel reads itself
    };
    // A step as it runs. Registers are byte offsets into the register array of the run, so
    // that runs on several threads each have their own.
    struct Step {
        const void *label;  // where the run continues for this step's code, once it has run
        uint8_t code;
        uint8_t read;
        uint8_t dataKind;
        uint8_t varType;
        int32_t slot;
        int32_t dst;
        int32_t a;
        int32_t b;
        int32_t skipReg;
        const Step *skipTo;
        CKXPCustomNode *node;
        // The value of a constant right operand the kernel reads itself; b is its register
        // when it is not a plain value.
        CKXPCustomData *constant;
    };
    KXPProgram() = default;
    int compileNode(CKXPCustomNode *node, int depth);
    int addLeaf(CKXPCustomNode *node, uint8_t read, bool signedOnly);
    int compileOperand(CKXPCustomNode *child, uint8_t read, bool signedOnly, int depth);
    int compileCall(CKXPCustomNode *node, int depth);
    int addStep(const Draft &draft);
    void link();
    bool ansiNulls() const;
    // The steps' run on regs; the result goes to out. Null regs only threads the steps. A
    // shared run returns false where a variable is left to its node.
    bool exec(KXPVarReader *reader, Reg *regs, CKXPCustomData *out, bool shared) const;
    void readConstants(char *regs) const;
    static void readLeaf(const Step *s, char *regs);
    static void skipInvalid(const Step *&s, char *regs);

    std::vector<Draft> m_drafts;
    std::vector<Draft> m_constantDrafts;
    std::vector<Step> m_steps;
    // Runs of constants of one value class read one way, each read by a loop of its own.
    struct ConstantRun {
        uint8_t how;              // the value class times eight plus the read
        const Constant *end;
    };
    std::vector<Constant> m_constants;
    std::vector<ConstantRun> m_constantRuns;
    std::vector<Reg> m_regs;
    CKXPCustomNode *m_root = nullptr;
    CKXPCustomData *m_rootData = nullptr;
    int32_t m_result = 0;   // byte offset of the result's register
    uint8_t m_rootWrite = 0;
    bool m_rootClears = false; // a null result clears the root's value first
    IKXPDataTypeCenter *m_center = nullptr; // the kernels' centre, not counted
    KXPVarSource *m_source = nullptr;
    uint64_t m_generation = 0;
    int m_kernels = 0;
    bool m_failed = false;
    bool m_shareable = false;
};

// What one run of a program changes, for a thread that runs a program others run at once:
// registers, and a value object of the root value's class for the result. Made on the thread
// that owns the program, or while no one runs it.
class KXPProgram::Scratch {
public:
    explicit Scratch(const KXPProgram &program);
    ~Scratch();
    Scratch(const Scratch &) = delete;
    Scratch &operator=(const Scratch &) = delete;
    CKXPCustomData *result() const { return m_result; }

private:
    friend class KXPProgram;
    std::vector<Reg> m_regs;
    CKXPCustomData *m_result = nullptr;
};

// Binds variables of a tree to the places their values live, when the program is compiled.
class KXPVarSource {
public:
    // The slot of a variable node the source's readers read directly for a kernel reading it
    // with read, or -1: the program asks the node.
    virtual int32_t bindVar(CKXPVarNode *node, uint8_t read) = 0;

protected:
    ~KXPVarSource() = default;
};

// Reads bound variables during one evaluation.
class KXPVarReader {
public:
    // Fills r as the variable's node would be read after its evaluation (flags, and the
    // answer of the getter read names when valid); false leaves the variable to its node.
    virtual bool readVar(int32_t slot, uint8_t varType, uint8_t read, KXPProgram::Reg &r) = 0;

protected:
    ~KXPVarReader() = default;
};
