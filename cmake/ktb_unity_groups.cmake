# Written by cmake/ktb_unity_groups.py from cmake/ktb_unity_skip.cmake: sources that clash with
# a batch-mate of their target but not with each other (see ktb_unity_group). Run it again after
# changing the skip list or the file-local names of a listed source.
ktb_unity_group(global_tests s0
  platform/global/tests/kglobaltest.cpp
  platform/global/tests/krecords_test.cpp
  platform/global/tests/ktexts_test.cpp
)
ktb_unity_group(ktbengine_core s0
  engine/behaviour/ktbcommandcenter.cpp
  engine/behaviour/ktbindexfiles.cpp
  engine/behaviour/ktbruledefs.cpp
  engine/eval/ktbmodelfunctions.cpp
  engine/eval/ktbproviderdata.cpp
  engine/eval/ktbschemarefgraph.cpp
  engine/expr/kxpcustomlib.cpp
  engine/expr/kxpnode.cpp
  engine/expr/kxpoptimizer.cpp
  engine/foundation/kbinaryio.cpp
  engine/foundation/kinterfaceobject.cpp
  engine/foundation/knumeric.cpp
)
ktb_unity_group(ktbengine_core s1
  engine/behaviour/ktbmodelcommands.cpp
  engine/behaviour/ktbviews.cpp
  engine/eval/ktbrefresh.cpp
  engine/expr/kxpnodes.cpp
  engine/foundation/ksavefile.cpp
  engine/foundation/kstringobjectlist.cpp
  engine/foundation/kxmldocwriter.cpp
  engine/foundation/kzlibdevice.cpp
  engine/model/ktbkeyvalues.cpp
  engine/model/ktbmodel.cpp
  engine/model/ktbrecordcompare.cpp
  engine/model/ktbsubmodelinfo.cpp
)
ktb_unity_group(ktbengine_core s2
  engine/eval/ktbmacrobridge.cpp
  engine/eval/ktbmacros.cpp
  engine/foundation/kdescipher.cpp
  engine/foundation/kxmldocument.cpp
  engine/model/ktbadjustexpr.cpp
  engine/model/ktbliststrings.cpp
  engine/model/ktbtable_records.cpp
  engine/model/ktbtable_refs.cpp
  engine/persist/ktbschemarecords.cpp
  engine/query/ktblogicalopt.cpp
  engine/query/ktbqlmodify.cpp
  engine/query/ktbsqlselectexec.cpp
)
ktb_unity_group(ktbengine_core s3
  engine/expr/kxpdatafactory.cpp
  engine/model/ktbextprops.cpp
  engine/model/ktbnames.cpp
  engine/model/ktbrecord_relations.cpp
  engine/model/ktbtable.cpp
  engine/persist/ktbjsonmodel.cpp
  engine/persist/ktbrecordstreams.cpp
  engine/query/ktbqlselect.cpp
  engine/query/ktbsqlshape.cpp
  engine/query/ktbtemptable.cpp
  engine/schema/ktbenumfieldschema.cpp
  engine/schema/ktbfieldschema.cpp
)
ktb_unity_group(ktbengine_core s4
  engine/model/ktbrecordinput.cpp
  engine/model/ktbsubmodelfilefields.cpp
  engine/model/ktbtables.cpp
  engine/persist/ktbmodelstreams.cpp
  engine/query/ktbqlstatement.cpp
  engine/schema/ktbconstants.cpp
  engine/schema/ktbexprfieldschema.cpp
  engine/schema/ktblazynodes.cpp
  engine/schema/ktbtableschema.cpp
)
ktb_unity_group(ktbengine_core s5
  engine/persist/ktbmodelstreams2.cpp
  engine/query/ktbqltable.cpp
  engine/query/ktbsqlexecutor.cpp
  engine/schema/ktbforeignkeyschema.cpp
  engine/schema/ktbmodelparser.cpp
  engine/schema/ktbparserfactory.cpp
)
ktb_unity_group(ktbengine_builtins s0
  engine/builtins/kxpbuiltinbase.cpp
  engine/builtins/kxpdatefuncs.cpp
  engine/builtins/kxpmathfuncs.cpp
  engine/builtins/kxpmembershipops.cpp
  engine/builtins/kxpnullorfuncs.cpp
)
ktb_unity_group(foundation_tests s0
  engine/foundation/tests/kinterfaceobjectlist_test.cpp
  engine/foundation/tests/kmemorystream_test.cpp
  engine/foundation/tests/kxmlstreamreader_test.cpp
  engine/foundation/tests/kxmlstreamwriter_test.cpp
  engine/foundation/tests/kzipcrypt_test.cpp
)
ktb_unity_group(model_tests s0
  engine/model/tests/ktbenginesvr_test.cpp
  engine/model/tests/ktbmessages_test.cpp
  engine/model/tests/ktbmodel_test.cpp
  engine/model/tests/ktbtable_test.cpp
)
ktb_unity_group(model_tests s1
  engine/model/tests/ktbextprops_test.cpp
  engine/model/tests/ktbmodelenums_test.cpp
  engine/model/tests/ktbmodelrecords_test.cpp
  engine/model/tests/ktbsubmodelcompile_test.cpp
  engine/model/tests/ktbvalidatedata_test.cpp
)
ktb_unity_group(model_tests s2
  engine/model/tests/ktbfieldchecks_test.cpp
  engine/model/tests/ktbpropertytable_test.cpp
  engine/model/tests/ktbsubmodelfields_test.cpp
)
ktb_unity_group(model_tests s3
  engine/model/tests/ktbnames_test.cpp
  engine/model/tests/ktbrecordwalks_test.cpp
  engine/model/tests/ktbsubmodelrules_test.cpp
)
ktb_unity_group(model_tests s4
  engine/model/tests/ktbrecordrelations_test.cpp
  engine/model/tests/ktbtableclasses_test.cpp
  engine/model/tests/ktbtablelevels_test.cpp
)
ktb_unity_group(model_tests s5
  engine/model/tests/ktbsubmodelfile_test.cpp
  engine/model/tests/ktbtablesearch_test.cpp
)
ktb_unity_group(schema_tests s0
  engine/schema/tests/ktbenumfieldschema_test.cpp
  engine/schema/tests/ktbfieldschema_test.cpp
)
ktb_unity_group(schema_tests s1
  engine/schema/tests/ktbexprfieldschema_test.cpp
  engine/schema/tests/ktbmacrodefs_test.cpp
)
ktb_unity_group(schema_tests s2
  engine/schema/tests/ktbforeignkeyschema_test.cpp
  engine/schema/tests/ktbnestedtableschema_test.cpp
)
ktb_unity_group(schema_tests s3
  engine/schema/tests/ktbrefpaths_test.cpp
  engine/schema/tests/ktbschemacompile_test.cpp
)
ktb_unity_group(schema_tests s4
  engine/schema/tests/ktbrename_test.cpp
  engine/schema/tests/ktbtableschema_test.cpp
)
ktb_unity_group(persist_tests s0
  engine/persist/tests/ktbfieldstreams_test.cpp
  engine/persist/tests/ktbrecordstreams_test.cpp
  engine/persist/tests/ktbxmldocreader_test.cpp
)
ktb_unity_group(persist_tests s1
  engine/persist/tests/ktbfileforms_test.cpp
  engine/persist/tests/ktbmodelpersist_test.cpp
  engine/persist/tests/ktbsubmodelsupport_test.cpp
)
ktb_unity_group(query_tests s0
  engine/query/tests/ktbqlmodify_test.cpp
  engine/query/tests/ktbqltable_test.cpp
)
ktb_unity_group(eval_tests s0
  engine/eval/tests/ktbcontext_test.cpp
  engine/eval/tests/ktbmacros_test.cpp
)
ktb_unity_group(metricextractor_core s0
  extractor/civil/kvqdatauploader.cpp
  extractor/utils/vastohashutils.cpp
  extractor/zip/vastozipfile.cpp
)
ktb_unity_group(metricextractor_core s1
  extractor/rebar/krbcalculators.cpp
  extractor/rebar/krbindexcalc.cpp
)
ktb_unity_group(KDoKCE5File s0
  kce5/calc/kcomparesteps.cpp
  kce5/calc/knormcalculator.cpp
  kce5/process/kdokce5file.cpp
  kce5/service/kexamination.cpp
)
ktb_unity_group(kce5_service_tests s0
  kce5/service/tests/comparefile_test.cpp
  kce5/service/tests/referencedata_test.cpp
)
ktb_unity_group(kmxmain_core s0
  main/compare/kdiffdatasource.cpp
  main/comparecentre/charts/kmxbarchartitem.cpp
  main/flows/modelviewer/kkcedataview.cpp
  main/flows/modelviewer/kkcemainview.cpp
  main/flows/popup/kmxkce5valloadedtitle.cpp
  main/flows/popup/kmxkce5valuaconfirmframe.cpp
  main/flows/popup/kmxkce5valuationbasewidget.cpp
  main/flows/rebar/kmxsteelconfirmframe.cpp
  main/flows/rebar/kmxsteelwidget.cpp
  main/flows/valuation/kmxvaluaresultwidget.cpp
  main/flows/valuation/kmxvaluawidget.cpp
  main/shell/kmxuserloadwidget.cpp
)
ktb_unity_group(kmxmain_core s1
  main/compare/results/kdiffexceldatasource.cpp
  main/flows/valuation/kmxvaluaconfirmframe.cpp
  main/flows/widgets/kmxfacteditors.cpp
  main/shell/about/kmxtouchwidget.cpp
  main/shell/kmxprojanalysisbasewidget.cpp
  main/shell/settings/kmxsettingwidget.cpp
)
ktb_unity_group(compare_tests s0
  main/compare/tests/kdiffcmpcalcprogress_test.cpp
  main/compare/tests/kdiffdatasource_test.cpp
  main/compare/tests/projeditview_test.cpp
)
ktb_unity_group(compareresults_tests s0
  main/compare/results/tests/kdiffresultfbfxview_test.cpp
  main/compare/results/tests/kdiffresultview_test.cpp
)
ktb_unity_group(comparecentre_tests s0
  main/comparecentre/tests/comparetab_endtoend_test.cpp
  main/comparecentre/tests/kmxcomparetabwidget_test.cpp
)
