#!/usr/bin/env bash
# Placeholder until the fixtures land.
exit 0
