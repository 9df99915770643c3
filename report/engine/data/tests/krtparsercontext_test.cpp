// The parser context: what it holds and what it only points to, and copying one context into
// another.
#include "krtdatastore.h"
#include "krtparsercontext.h"
#include "krttestcells.h"
#include "krttestmatrices.h"
#include <gtest/gtest.h>

namespace krtparsercontext_test {

// Covers the getters of a context that has had no setter called, including the two ways of asking
// for the store.
TEST(ReportParserContext, NewContextAnswersNullEverywhere)
{
    CKRTParserContext context;
    EXPECT_EQ(context.currentCell(), nullptr);
    EXPECT_EQ(context.dataStore(), nullptr);
    EXPECT_EQ(context.designCell(), nullptr);
    EXPECT_EQ(context.designMatrix(), nullptr);
    EXPECT_EQ(context.extendMatrix(), nullptr);
    EXPECT_EQ(context.parameters(), nullptr);
    EXPECT_EQ(context.metaData(), nullptr);
    EXPECT_EQ(context.dataStoreObj(), nullptr);
}

TEST(ReportParserContext, HoldsTheStoreOnceAndGivesItBack)
{
    auto *store = new CKRTDataStore;
    store->AddRef();
    {
        CKRTParserContext context;
        context.setDataStore(store);
        // One reference is the test's and one the context's. Setting the same store again must
        // leave the count at 2, neither adding a reference nor dropping the one in use.
        EXPECT_EQ(store->refCount(), 2);
        context.setDataStore(store);
        EXPECT_EQ(store->refCount(), 2);
        EXPECT_EQ(context.dataStoreObj(), store);
        IKRTDataStore *got = context.dataStore();
        EXPECT_EQ(got, static_cast<IKRTDataStore *>(store));
        // dataStore() hands over a reference that the caller releases, whereas dataStoreObj()
        // above returns a plain pointer with nothing to give back.
        got->Release();
        context.setDataStore(nullptr);
        EXPECT_EQ(store->refCount(), 1);
        // Set once more so that the context still holds the store when the block ends and its
        // destructor has a reference to return.
        context.setDataStore(store);
    }
    // Destroying the context gives its reference back.
    EXPECT_EQ(store->refCount(), 1);
    store->Release();
}

TEST(ReportParserContext, AssignCopiesHeldAndPointedObjectsButNotTheTemplate)
{
    auto *store = new CKRTDataStore;
    store->AddRef();
    auto *parameters = new KRTTestParameters;
    parameters->AddRef();
    auto *extended = new KRTTestExtendMatrix;
    extended->AddRef();
    auto *design = new KRTTestDesignMatrix;
    design->AddRef();
    // The two cells live on the stack and are declared before the contexts, so they outlast the
    // pointers kept to them.
    KRTTestDesignCell designCell(rdtString);
    KRTTestExtendCell cell(&designCell);
    // Just the addresses of these two integers matter. They are cast to template pointers and
    // compared, so nothing on the way may call through them.
    int templateOfReceiver = 0, templateOfSource = 0;

    CKRTParserContext source;
    source.setDataStore(store);
    source.setParameters(parameters);
    source.setExtendMatrix(extended);
    source.setDesignMatrix(design);
    source.setCurrentCell(&cell);
    source.setDesignCell(&designCell);
    source.setMetaData(reinterpret_cast<IKRTMetaData *>(&templateOfSource));
    {
        CKRTParserContext receiver;
        receiver.setMetaData(reinterpret_cast<IKRTMetaData *>(&templateOfReceiver));
        receiver.assign(&source);
        // The store and the parameters are held by the test, the source and the receiver, hence 3.
        // The matrices stay at 1 because a context points to them without holding them, so their
        // owner must keep them alive.
        EXPECT_EQ(store->refCount(), 3);
        EXPECT_EQ(parameters->refCount(), 3);
        EXPECT_EQ(extended->refCount(), 1);
        EXPECT_EQ(design->refCount(), 1);
        EXPECT_EQ(receiver.currentCell(), static_cast<IKRTExtendCell *>(&cell));
        EXPECT_EQ(receiver.designCell(), static_cast<IKRTDesignCell *>(&designCell));
        EXPECT_EQ(receiver.dataStoreObj(), store);
        IKRTExtendMatrix *matrix = receiver.extendMatrix();
        EXPECT_EQ(matrix, static_cast<IKRTExtendMatrix *>(extended));
        matrix->Release();
        EXPECT_EQ(receiver.metaData(), reinterpret_cast<IKRTMetaData *>(&templateOfReceiver));

        // An empty context copies as empty.
        CKRTParserContext empty;
        // Assigning an empty context must clear the receiver, not skip the nulls: the store's
        // count falls from 3 to 2 before the receiver is destroyed.
        receiver.assign(&empty);
        EXPECT_EQ(receiver.dataStoreObj(), nullptr);
        EXPECT_EQ(receiver.currentCell(), nullptr);
        EXPECT_EQ(store->refCount(), 2);
    }
    // The source context is still alive here, so its references are given back by hand before the
    // counts are checked.
    source.setDataStore(nullptr);
    source.setParameters(nullptr);
    EXPECT_EQ(store->refCount(), 1);
    EXPECT_EQ(parameters->refCount(), 1);
    // The inner cast picks one interface, so the step to IUnknown has a single path even for a
    // class that inherits several.
    for (IUnknown *u : {static_cast<IUnknown *>(static_cast<IKRTDataStore *>(store)),
                        static_cast<IUnknown *>(static_cast<IKRTParameters *>(parameters)),
                        static_cast<IUnknown *>(static_cast<IKRTExtendMatrix *>(extended)),
                        static_cast<IUnknown *>(static_cast<IKRTDesignMatrix *>(design))})
        u->Release();
}

} // namespace krtparsercontext_test
