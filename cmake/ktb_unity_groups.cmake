# Written by cmake/ktb_unity_groups.py from cmake/ktb_unity_skip.cmake: sources that clash with
# a batch-mate of their target but not with each other, and the other sources of their test
# programs (see ktb_unity_group). Run it again after changing the skip list, adding a test file
# to such a program or changing the file-local names of a listed source.
ktb_unity_group(global_tests s0
  platform/global/tests/kglobaltest.cpp
  platform/global/tests/knetwork_test.cpp
  platform/global/tests/krecords_test.cpp
  platform/global/tests/ktexts_test.cpp
  platform/global/tests/kendtoend_test.cpp
  platform/global/tests/kjobdata_test.cpp
  platform/global/tests/kjobmaps_test.cpp
  platform/global/tests/kreasons_test.cpp
)
ktb_unity_group(ktbengine_core s0
  engine/behaviour/ktbcommandcenter.cpp
  engine/behaviour/ktbindexfiles.cpp
  engine/behaviour/ktbruledefs.cpp
  engine/eval/ktbmodelfunctions.cpp
  engine/eval/ktbproviderdata.cpp
  engine/expr/kxpcustomlib.cpp
  engine/expr/kxpnode.cpp
  engine/expr/kxpoptimizer.cpp
  engine/foundation/kbinaryio.cpp
  engine/foundation/kinterfaceobject.cpp
  engine/foundation/knumeric.cpp
  engine/foundation/ksavefile.cpp
)
ktb_unity_group(ktbengine_core s1
  engine/behaviour/ktbmodelcommands.cpp
  engine/behaviour/ktbviews.cpp
  engine/eval/ktbrefresh.cpp
  engine/expr/kxpnodes.cpp
  engine/foundation/kstringobjectlist.cpp
  engine/foundation/kxmldocwriter.cpp
  engine/foundation/kzlibdevice.cpp
  engine/model/ktbkeyvalues.cpp
  engine/model/ktbmodel.cpp
  engine/model/ktbrecordcompare.cpp
  engine/model/ktbsubmodelinfo.cpp
  engine/model/ktbtable.cpp
)
ktb_unity_group(ktbengine_core s2
  engine/eval/ktbmacrobridge.cpp
  engine/eval/ktbmacros.cpp
  engine/expr/kxpparser.cpp
  engine/foundation/kdescipher.cpp
  engine/model/ktbextprops.cpp
  engine/model/ktbliststrings.cpp
  engine/persist/ktbexprrewrite.cpp
  engine/persist/ktbrecordstreams.cpp
  engine/persist/ktbschemarecords.cpp
  engine/query/ktblogicalopt.cpp
  engine/query/ktbqlmodify.cpp
  engine/query/ktbsqlselectexec.cpp
)
ktb_unity_group(ktbengine_core s3
  engine/eval/ktbschemarefgraph.cpp
  engine/expr/kxpdatafactory.cpp
  engine/expr/kxplistdata.cpp
  engine/foundation/kxmldocument.cpp
  engine/model/ktbadjustexpr.cpp
  engine/model/ktbrecord_relations.cpp
  engine/model/ktbtable_records.cpp
  engine/model/ktbtable_refs.cpp
  engine/persist/ktbmodelstreams.cpp
  engine/query/ktbqlselect.cpp
  engine/query/ktbtemptable.cpp
  engine/schema/ktbenumfieldschema.cpp
)
ktb_unity_group(ktbengine_core s4
  engine/model/ktbnames.cpp
  engine/model/ktbrecordinput.cpp
  engine/model/ktbsubmodelfilefields.cpp
  engine/model/ktbtables.cpp
  engine/persist/ktbmodelstreams2.cpp
  engine/query/ktbqlstatement.cpp
  engine/schema/ktbconstants.cpp
  engine/schema/ktbexprfieldschema.cpp
  engine/schema/ktbfieldschema.cpp
  engine/schema/ktblazynodes.cpp
)
ktb_unity_group(ktbengine_core s5
  engine/persist/ktbjsonmodel.cpp
  engine/query/ktbqltable.cpp
  engine/query/ktbsqlshape.cpp
  engine/schema/ktbforeignkeyschema.cpp
)
ktb_unity_group(ktbengine_core s6
  engine/query/ktbsqlexecutor.cpp
  engine/schema/ktbmodelparser.cpp
  engine/schema/ktbnestedtableschema.cpp
  engine/schema/ktbparserfactory.cpp
  engine/schema/ktbtableschema.cpp
)
ktb_unity_group(ktbengine_builtins s0
  engine/builtins/kxpdatefuncs.cpp
  engine/builtins/kxpmathfuncs.cpp
  engine/builtins/kxpmembershipops.cpp
  engine/builtins/kxpnullorfuncs.cpp
  engine/builtins/kxpstringfuncs.cpp
)
ktb_unity_group(foundation_tests s0
  engine/foundation/tests/kinterfaceobjectlist_test.cpp
  engine/foundation/tests/kmemorystream_test.cpp
  engine/foundation/tests/ktextfuncs_test.cpp
  engine/foundation/tests/kxmldocument_test.cpp
  engine/foundation/tests/kxmldocwriter_test.cpp
  engine/foundation/tests/kxmlparser_test.cpp
  engine/foundation/tests/kxmlstreamreader_test.cpp
  engine/foundation/tests/kxmlstreamwriter_test.cpp
  engine/foundation/tests/kzipcrypt_test.cpp
  engine/foundation/tests/kzlibdevice_test.cpp
  engine/foundation/tests/kbinaryio_test.cpp
  engine/foundation/tests/kbufferedstream_test.cpp
  engine/foundation/tests/kchinesenum_test.cpp
  engine/foundation/tests/kcomstream_test.cpp
  engine/foundation/tests/kconvert_test.cpp
  engine/foundation/tests/kdatetime_test.cpp
  engine/foundation/tests/kdescipher_test.cpp
  engine/foundation/tests/kdomhelpers_test.cpp
  engine/foundation/tests/kfloatformat_test.cpp
  engine/foundation/tests/kinterfaceobject_test.cpp
  engine/foundation/tests/kjsonutils_test.cpp
  engine/foundation/tests/knumeric_test.cpp
  engine/foundation/tests/kpointerset_test.cpp
  engine/foundation/tests/kstringobjectlist_test.cpp
)
ktb_unity_group(foundation_tests s1
  engine/foundation/tests/ksysfuncs_test.cpp
  engine/foundation/tests/ktbenums_test.cpp
  engine/foundation/tests/kvnxml_test.cpp
)
ktb_unity_group(expr_tests s0
  engine/expr/tests/kxpdatatypecenter_test.cpp
  engine/expr/tests/kxpfunctioncenter_test.cpp
  engine/expr/tests/kxpfunctionnode_test.cpp
  engine/expr/tests/kxplistdata_test.cpp
  engine/expr/tests/kxpnodes_test.cpp
  engine/expr/tests/kxpoptimizer_test.cpp
  engine/expr/tests/kxpparser_test.cpp
  engine/expr/tests/ktbgraph_test.cpp
  engine/expr/tests/kvastotextparser_test.cpp
  engine/expr/tests/kxpcustomlib_test.cpp
  engine/expr/tests/kxpdata_test.cpp
  engine/expr/tests/kxpdatafactory_test.cpp
  engine/expr/tests/kxpengine_test.cpp
  engine/expr/tests/kxpfunction_test.cpp
  engine/expr/tests/kxpliterals_test.cpp
  engine/expr/tests/kxpnode_test.cpp
)
ktb_unity_group(model_tests s0
  engine/model/tests/ktbenginesvr_test.cpp
  engine/model/tests/ktbextprops_test.cpp
  engine/model/tests/ktbfield_test.cpp
  engine/model/tests/ktbfieldchecks_test.cpp
  engine/model/tests/ktbjsonvalues_test.cpp
  engine/model/tests/ktbmessages_test.cpp
  engine/model/tests/ktbmodel_test.cpp
  engine/model/tests/ktbmodelenums_test.cpp
  engine/model/tests/ktbnames_test.cpp
  engine/model/tests/ktbrecord_test.cpp
  engine/model/tests/ktbrecordcompare_test.cpp
  engine/model/tests/ktbrecordrelations_test.cpp
  engine/model/tests/ktbsubmodelfields_test.cpp
  engine/model/tests/ktbsubmodelfile_test.cpp
  engine/model/tests/ktbsubmodelinfo_test.cpp
  engine/model/tests/ktbsubmodelrules_test.cpp
  engine/model/tests/ktbtableclasses_test.cpp
  engine/model/tests/ktbtables_test.cpp
  engine/model/tests/ktbvalidatedata_test.cpp
  engine/model/tests/ktbconstraint_test.cpp
  engine/model/tests/ktbdatabase_test.cpp
  engine/model/tests/ktbdesignreturn_test.cpp
  engine/model/tests/ktbinsertedrecords_test.cpp
  engine/model/tests/ktbintvariantlists_test.cpp
)
ktb_unity_group(model_tests s1
  engine/model/tests/ktbmodelrecords_test.cpp
  engine/model/tests/ktbpropertytable_test.cpp
  engine/model/tests/ktbrecordwalks_test.cpp
  engine/model/tests/ktbsubmodelcompile_test.cpp
  engine/model/tests/ktbtable_test.cpp
  engine/model/tests/ktbtablelevels_test.cpp
  engine/model/tests/ktbtablesearch_test.cpp
  engine/model/tests/ktbadjustexpr_test.cpp
  engine/model/tests/ktbliststrings_test.cpp
  engine/model/tests/ktbmodeldatatypes_test.cpp
  engine/model/tests/ktbmodelroad_test.cpp
  engine/model/tests/ktbnestedtable_test.cpp
  engine/model/tests/ktbrecordheap_test.cpp
  engine/model/tests/ktbrecordidhash_test.cpp
  engine/model/tests/ktbrecordmoves_test.cpp
  engine/model/tests/ktbrecordstream_test.cpp
  engine/model/tests/ktbsubmodelfilefields_test.cpp
  engine/model/tests/ktbsubmodeltables_test.cpp
  engine/model/tests/ktbtablemodel_test.cpp
)
ktb_unity_group(schema_tests s0
  engine/schema/tests/ktbenumfieldschema_test.cpp
  engine/schema/tests/ktbexprfieldschema_test.cpp
  engine/schema/tests/ktbfieldschema_test.cpp
  engine/schema/tests/ktbforeignkeyschema_test.cpp
  engine/schema/tests/ktbmacrodefs_test.cpp
  engine/schema/tests/ktbnestedtableschema_test.cpp
  engine/schema/tests/ktbrefpaths_test.cpp
  engine/schema/tests/ktbrename_test.cpp
  engine/schema/tests/ktbschemacompile_test.cpp
  engine/schema/tests/ktbtableschema_test.cpp
  engine/schema/tests/ktbconditionparser_test.cpp
  engine/schema/tests/ktbconstants_test.cpp
  engine/schema/tests/ktbdatafieldschema_test.cpp
  engine/schema/tests/ktbdefinitionlists_test.cpp
  engine/schema/tests/ktbmodelparser_test.cpp
  engine/schema/tests/ktbrowrefparams_test.cpp
  engine/schema/tests/ktbschemalists_test.cpp
  engine/schema/tests/ktbsymbolrefs_test.cpp
)
ktb_unity_group(persist_tests s0
  engine/persist/tests/ktbfieldstreams_test.cpp
  engine/persist/tests/ktbfileforms_test.cpp
  engine/persist/tests/ktbhostilefiles_test.cpp
  engine/persist/tests/ktbrecordstreams_test.cpp
  engine/persist/tests/ktbschemarecords_test.cpp
  engine/persist/tests/ktbxmldocreader_test.cpp
  engine/persist/tests/ktbxmlreader_test.cpp
  engine/persist/tests/ktbcontainer_test.cpp
  engine/persist/tests/ktbdefrecords_test.cpp
  engine/persist/tests/ktbexprrewrite_test.cpp
  engine/persist/tests/ktbjsonmodel_test.cpp
  engine/persist/tests/ktbrecordtext_test.cpp
  engine/persist/tests/ktbsafesave_test.cpp
  engine/persist/tests/ktbtabledocs_test.cpp
  engine/persist/tests/ktbvaluetexts_test.cpp
  engine/persist/tests/ktbxmlwriter_test.cpp
)
ktb_unity_group(persist_tests s1
  engine/persist/tests/ktbmodelpersist_test.cpp
  engine/persist/tests/ktbmodelstreams2_test.cpp
  engine/persist/tests/ktbmodelstreams_test.cpp
  engine/persist/tests/ktbsubmodelsupport_test.cpp
  engine/persist/tests/ktbfailedloads_test.cpp
)
ktb_unity_group(query_tests s0
  engine/query/tests/ktblogicalopt_test.cpp
  engine/query/tests/ktbsqlchanges_test.cpp
  engine/query/tests/ktbsqlcontrol_test.cpp
  engine/query/tests/ktbsqlloops_test.cpp
  engine/query/tests/ktbsqlselect_test.cpp
  engine/query/tests/ktbqlerrors_test.cpp
  engine/query/tests/ktbqlscanner_test.cpp
  engine/query/tests/ktbrecordlist_test.cpp
  engine/query/tests/ktbtemptable_test.cpp
)
ktb_unity_group(query_tests s1
  engine/query/tests/ktbqlmodify_test.cpp
  engine/query/tests/ktbqlselect_test.cpp
  engine/query/tests/ktbqltable_test.cpp
  engine/query/tests/ktbqlcontrol_test.cpp
  engine/query/tests/ktbqlstatement_test.cpp
)
ktb_unity_group(eval_tests s0
  engine/eval/tests/ktbcontext_test.cpp
  engine/eval/tests/ktbmacros_test.cpp
  engine/eval/tests/ktbmodelfunctions_test.cpp
  engine/eval/tests/ktbproviders_test.cpp
  engine/eval/tests/ktbrecordproxy_test.cpp
  engine/eval/tests/ktbconstdefs_test.cpp
  engine/eval/tests/ktbcontainers_test.cpp
  engine/eval/tests/ktbexprtransfers_test.cpp
  engine/eval/tests/ktbproviderdata_test.cpp
  engine/eval/tests/ktbtempproviders_test.cpp
)
ktb_unity_group(eval_tests s1
  engine/eval/tests/ktbrefresh_test.cpp
  engine/eval/tests/ktbcompiledrecalc_test.cpp
  engine/eval/tests/ktbcomputedfields_test.cpp
  engine/eval/tests/ktbconditionmacroroad_test.cpp
  engine/eval/tests/ktbrecordbinding_test.cpp
  engine/eval/tests/ktbschemarefgraph_test.cpp
  engine/eval/tests/ktbtableservices_test.cpp
)
ktb_unity_group(behaviour_tests s0
  engine/behaviour/tests/ktbcommandfactories_test.cpp
  engine/behaviour/tests/ktbeventlists_test.cpp
  engine/behaviour/tests/ktbindexfiles_test.cpp
  engine/behaviour/tests/ktbviews_test.cpp
  engine/behaviour/tests/ktbcommandcenter_test.cpp
  engine/behaviour/tests/ktbeventcontainers_test.cpp
  engine/behaviour/tests/ktbmodifyrules_test.cpp
  engine/behaviour/tests/ktbpicklists_test.cpp
  engine/behaviour/tests/ktbrecordsorter_test.cpp
  engine/behaviour/tests/ktbruledefs_test.cpp
  engine/behaviour/tests/ktbscripts_test.cpp
)
ktb_unity_group(builtins_tests s0
  engine/builtins/tests/kxpcastfuncs_test.cpp
  engine/builtins/tests/kxpchinesetextfuncs_test.cpp
  engine/builtins/tests/kxpconditionalfuncs_test.cpp
  engine/builtins/tests/kxplistfuncs_test.cpp
  engine/builtins/tests/kxplistorderfuncs_test.cpp
  engine/builtins/tests/kxplogicalops_test.cpp
  engine/builtins/tests/kxpmathfuncs_test.cpp
  engine/builtins/tests/kxpmembershipops_test.cpp
  engine/builtins/tests/kxprandomfuncs_test.cpp
  engine/builtins/tests/kxpstringfuncs_test.cpp
  engine/builtins/tests/kxpwholemonthfuncs_test.cpp
  engine/builtins/tests/kxparithops_test.cpp
  engine/builtins/tests/kxpbuiltinbase_test.cpp
  engine/builtins/tests/kxpcompareops_test.cpp
  engine/builtins/tests/kxpconstantfuncs_test.cpp
  engine/builtins/tests/kxpprogram_test.cpp
)
ktb_unity_group(builtins_tests s1
  engine/builtins/tests/kxpnullorfuncs_test.cpp
  engine/builtins/tests/kxpstatfuncs_test.cpp
)
ktb_unity_group(interchange_xml2ktb_tests s0
  interchange/xml2ktb/tests/interchangebid_roundtrip_test.cpp
  interchange/xml2ktb/tests/interchangebid_library_test.cpp
)
ktb_unity_group(adapters_store_tests s0
  adapters/store/tests/pagestore_test.cpp
  adapters/store/tests/qtytable_test.cpp
  adapters/store/tests/blockmanager_test.cpp
  adapters/store/tests/bptree_test.cpp
)
ktb_unity_group(adapters_tests s0
  adapters/tests/krbadapter_test.cpp
  adapters/tests/kvqadapter_test.cpp
  adapters/tests/adaptersendtoend_test.cpp
  adapters/tests/testsettings.cpp
)
ktb_unity_group(metricextractor_core s0
  extractor/civil/kvqdatauploader.cpp
  extractor/zip/vastozipfile.cpp
)
ktb_unity_group(metricextractor_core s1
  extractor/rebar/krbcalculators.cpp
  extractor/rebar/krbindexcalc.cpp
)
ktb_unity_group(extractor_civil_tests s0
  extractor/civil/tests/kvqdataloader_test.cpp
  extractor/civil/tests/kvqetlexecutor_test.cpp
  extractor/civil/tests/kvqfileextractor_test.cpp
  extractor/civil/tests/kvqindexcalculator_test.cpp
  extractor/civil/tests/kvqdatauploader_test.cpp
  extractor/civil/tests/kvqindexquery_test.cpp
  extractor/civil/tests/kvqtestapp.cpp
)
ktb_unity_group(extractor_library_tests s0
  extractor/library/tests/kvqendtoend_test.cpp
  extractor/library/tests/kmxcheckendtoend_test.cpp
  extractor/library/tests/krbendtoend_test.cpp
)
ktb_unity_group(extractor_rebar_tests s0
  extractor/rebar/tests/krbindexcalc_test.cpp
  extractor/rebar/tests/krbuploadservice_test.cpp
  extractor/rebar/tests/krbcalculators_test.cpp
  extractor/rebar/tests/krbfilter_test.cpp
  extractor/rebar/tests/krbtestapp.cpp
)
ktb_unity_group(extractor_tasks_tests s0
  extractor/tasks/tests/kmxcivilpipeline_test.cpp
  extractor/tasks/tests/kmxtasks_test.cpp
  extractor/tasks/tests/kmxtasktestsupport.cpp
  extractor/tasks/tests/kmxchecks_test.cpp
  extractor/tasks/tests/kmxcivilindices_test.cpp
  extractor/tasks/tests/kmxdamagedpackages_test.cpp
)
ktb_unity_group(extractor_zip_tests s0
  extractor/zip/tests/vastozipfile_test.cpp
  extractor/zip/tests/vastozipenc_test.cpp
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
  kce5/service/tests/uploads_test.cpp
  kce5/service/tests/actionbase_test.cpp
  kce5/service/tests/actionservice_test.cpp
  kce5/service/tests/comparecontroller_test.cpp
  kce5/service/tests/compareexcel_test.cpp
  kce5/service/tests/examination_test.cpp
  kce5/service/tests/jsontext_test.cpp
  kce5/service/tests/kservicejob.cpp
  kce5/service/tests/kservicetest.cpp
  kce5/service/tests/login_test.cpp
  kce5/service/tests/template_test.cpp
)
ktb_unity_group(pricing_process_tests s0
  kce5/process/tests/kdataanalysis_test.cpp
  kce5/process/tests/kfixtures_test.cpp
  kce5/process/tests/kpricingtest.cpp
  kce5/process/tests/kprocessor_test.cpp
  kce5/process/tests/kquery_test.cpp
  kce5/process/tests/kroad_test.cpp
  kce5/process/tests/kcomparestep_test.cpp
)
ktb_unity_group(pricing_calc_tests s0
  kce5/calc/tests/kcalculator_sample_test.cpp
  kce5/calc/tests/kcompare_rules_test.cpp
  kce5/calc/tests/kcompare_test.cpp
  kce5/calc/tests/kcalctest.cpp
  kce5/calc/tests/kcalculator_rules_test.cpp
  kce5/calc/tests/kcodeprefixindex_test.cpp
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
ktb_unity_group(shellweb_tests s0
  main/shell/web/tests/shellwebtestsupport.cpp
  main/shell/web/tests/webframe_test.cpp
  main/shell/web/tests/kce5webframe_test.cpp
)
ktb_unity_group(flows_tests s0
  main/flows/tests/kflowsopener_test.cpp
  main/flows/tests/kflowsbridge_test.cpp
  main/flows/tests/kflowspricing_test.cpp
  main/flows/tests/kflowssaver_test.cpp
  main/flows/tests/kflowstestapp.cpp
  main/flows/tests/kflowstestworkers.cpp
)
ktb_unity_group(flowsvaluation_tests s0
  main/flows/valuation/tests/kvaltree_test.cpp
  main/flows/valuation/tests/kflowurl_test.cpp
  main/flows/valuation/tests/kvalconfirm_test.cpp
  main/flows/valuation/tests/kvalpieces_test.cpp
  main/flows/valuation/tests/kvalresulttitle_test.cpp
  main/flows/valuation/tests/kvaltestapp.cpp
)
ktb_unity_group(flowsvaluationweb_tests s0
  main/flows/valuation/webtests/kvalsave_test.cpp
  main/flows/valuation/webtests/kvalpricinguser_test.cpp
  main/flows/valuation/webtests/kvalwindow_test.cpp
)
ktb_unity_group(compare_tests s0
  main/compare/tests/comparesetupcalc_test.cpp
  main/compare/tests/kdiffcmpcalcprogress_test.cpp
  main/compare/tests/kdiffdatasource_test.cpp
  main/compare/tests/kdiffeditprojview_test.cpp
  main/compare/tests/projeditview_test.cpp
  main/compare/tests/comparemodel_test.cpp
  main/compare/tests/compareopenfiles_test.cpp
  main/compare/tests/comparetestsupport.cpp
  main/compare/tests/kcompareprogress_test.cpp
  main/compare/tests/kcompareprojitem_test.cpp
  main/compare/tests/kdiffdialogs_test.cpp
  main/compare/tests/kmovehandler_test.cpp
)
ktb_unity_group(compareresults_tests s0
  main/compare/results/tests/kdiffresultfbfxview_test.cpp
  main/compare/results/tests/kdiffresultkvqview_test.cpp
  main/compare/results/tests/kdiffresultview_test.cpp
  main/compare/results/tests/compareresultsendtoend_test.cpp
  main/compare/results/tests/kcomparemultitabview_test.cpp
  main/compare/results/tests/kdiffexceldatasource_test.cpp
  main/compare/results/tests/kdiffresultdxgcview_test.cpp
  main/compare/results/tests/kresulttablesettings_test.cpp
  main/compare/results/tests/resulttestsupport.cpp
)
ktb_unity_group(comparecentre_tests s0
  main/comparecentre/tests/comparechartsrender_test.cpp
  main/comparecentre/tests/comparetab_endtoend_test.cpp
  main/comparecentre/tests/kmxbarchart_test.cpp
  main/comparecentre/tests/kmxchartlegend_test.cpp
  main/comparecentre/tests/kmxcomparecenterwidget_test.cpp
  main/comparecentre/tests/kmxcomparetabwidget_test.cpp
  main/comparecentre/tests/kmxfirstpanelwidget_test.cpp
  main/comparecentre/tests/kmxhistogramview_test.cpp
  main/comparecentre/tests/kmxhxcalculateframe_test.cpp
  main/comparecentre/tests/kmxtabbar_test.cpp
  main/comparecentre/tests/comparecentre_endtoend_test.cpp
  main/comparecentre/tests/comparecentre_route_test.cpp
  main/comparecentre/tests/kmxcompareresultwidget_test.cpp
  main/comparecentre/tests/kmxprocesspanel_test.cpp
)
ktb_unity_group(comparedetail_tests s0
  main/comparecentre/detail/tests/kmxhistogramsources_test.cpp
  main/comparecentre/detail/tests/kmxindexitem_test.cpp
  main/comparecentre/detail/tests/kmxtradedatasource_test.cpp
  main/comparecentre/detail/tests/kmxcomparemask_test.cpp
)
ktb_unity_group(comparedetailwidgets_tests s0
  main/comparecentre/detail/widgettests/kmxcomparebarwidget_test.cpp
  main/comparecentre/detail/widgettests/kmxcompareindexdetail_test.cpp
  main/comparecentre/detail/widgettests/comparedetailcharts_endtoend_test.cpp
)
ktb_unity_group(KVNXML s0
  engine/foundation/kbinaryio.cpp
  engine/foundation/kfloatformat.cpp
  engine/foundation/kxmlparser.cpp
)
ktb_unity_group(Global s0
  platform/global/kcipher.cpp
  platform/global/kgetproxy.cpp
)
