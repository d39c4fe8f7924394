"""Checks the Grafana dashboard in doc/monitoring: valid JSON whose bar gauge shows the
window's three tables in its colours, red, green and blue, from left to right."""
import json
import sys

dashboard = json.load(open(sys.argv[1], encoding="utf-8"))
gauges = [panel for panel in dashboard["panels"] if panel["type"] == "bargauge"]
assert len(gauges) == 1, "one bar gauge panel"
gauge = gauges[0]
assert gauge["options"]["orientation"] == "vertical"
tables = [target["expr"].split('table="')[1].split('"')[0] for target in gauge["targets"]]
assert tables == ["TakipData.DB", "TakipData2.DB", "TakipData4.DB"], tables
colours = {}
for override in gauge["fieldConfig"]["overrides"]:
    colours[override["matcher"]["options"]] = override["properties"][0]["value"]["fixedColor"]
refs = [target["refId"] for target in gauge["targets"]]
assert [colours[ref] for ref in refs] == ["#FF0000", "#008000", "#0000FF"], colours
for panel in dashboard["panels"]:
    for target in panel.get("targets", []):
        assert target["expr"].startswith("dbengine_"), target["expr"]
print("dashboard ok")
